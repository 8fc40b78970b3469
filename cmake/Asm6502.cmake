# 6502 programs are assembled with ca65 and linked with ld65 at build time.
find_program(CA65_EXECUTABLE ca65 REQUIRED)
find_program(LD65_EXECUTABLE ld65 REQUIRED)

# vantrel_assemble(OUTPUT file.bin SOURCES a.s ... CONFIG file.cfg [INCLUDES dir ...])
function(vantrel_assemble)
  cmake_parse_arguments(ARG "" "OUTPUT;CONFIG" "SOURCES;INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(out_name ${ARG_OUTPUT} NAME_WE)
  set(obj_dir ${CMAKE_CURRENT_BINARY_DIR}/asm_obj/${out_name})
  set(objects)
  set(include_flags)
  foreach(inc ${ARG_INCLUDES})
    list(APPEND include_flags -I ${inc})
  endforeach()
  foreach(src ${ARG_SOURCES})
    get_filename_component(src_abs ${src} ABSOLUTE)
    get_filename_component(src_name ${src} NAME_WE)
    set(obj ${obj_dir}/${src_name}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
      COMMAND ${CA65_EXECUTABLE} --cpu 6502 -g ${include_flags} -o ${obj} ${src_abs}
      DEPENDS ${src_abs} ${ARG_DEPENDS}
      COMMENT "ca65 ${src_name}")
    list(APPEND objects ${obj})
  endforeach()
  get_filename_component(cfg_abs ${ARG_CONFIG} ABSOLUTE)
  # ld65 makes no folders, and Ninja (which does) is not the only generator.
  get_filename_component(out_dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${LD65_EXECUTABLE} -C ${cfg_abs} -Ln ${out_dir}/${out_name}.lbl -o ${ARG_OUTPUT} ${objects}
    DEPENDS ${objects} ${cfg_abs}
    COMMENT "ld65 ${out_name}")
endfunction()
