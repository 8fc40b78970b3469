# cmake -DINPUT=file.bin -DOUTPUT=file.inc -DNAME=Symbol -P bin2inc.cmake: the bytes as a C++ array.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}.\ninline constexpr unsigned char ${NAME}[] = {${bytes}};\n")
