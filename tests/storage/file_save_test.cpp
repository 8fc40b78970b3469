// Whole-file saves: what the file holds afterwards, what it keeps (owner, permissions, links), the way
// round a folder this user cannot write to, and what saves killed part-way leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "storage/file_save.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}
void WriteBytes(const fs::path &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
std::vector<std::string> Names(const fs::path &dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
bool Save(const fs::path &path, const Bytes &header, const Bytes &data) {
    return SaveFileSafely(path.string(), header.data(), header.size(), data.data(), data.size());
}
Bytes Joined(const Bytes &a, const Bytes &b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

class FileSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vantrel-save-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Dir = name;
        chmod(name, 0755); // an unprivileged child must reach its files
        fs::create_directory(Dir / "images");
        fs::create_directory(Dir / "cache");
        const char *cache = getenv("XDG_CACHE_HOME");
        OldCache = cache ? cache : "";
        HadCache = cache != nullptr;
        setenv("XDG_CACHE_HOME", (Dir / "cache").c_str(), 1);
    }
    void TearDown() override {
        if (HadCache)
            setenv("XDG_CACHE_HOME", OldCache.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        chmod((Dir / "images").c_str(), 0755);
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // Files the cache folder holds (our copies live in its vantrel folder).
    std::vector<std::string> CacheCopies() const { return Names(Dir / "cache" / "vantrel"); }

    fs::path Dir;
    std::string OldCache;
    bool HadCache = false;
};

} // namespace

TEST_F(FileSaveTest, FileHoldsTheNewContentsAndNothingIsLeftBeside) {
    const fs::path image = Dir / "images" / "game.atr";
    const Bytes header = {0x96, 0x02, 0x10}, small(300, 0x11), large(5000, 0x22);
    struct Case {
        const char *Name;
        Bytes Before; // empty: no file yet
        Bytes Data;
    } cases[] = {
        {"a new file", {}, small},
        {"a larger file over a smaller one", small, large},
        {"a smaller file over a larger one", large, small},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(image);
        if (!c.Before.empty()) WriteBytes(image, c.Before);
        ASSERT_TRUE(Save(image, header, c.Data));
        EXPECT_EQ(ReadBytes(image), Joined(header, c.Data));
        EXPECT_EQ(Names(Dir / "images"), std::vector<std::string>{"game.atr"});
    }
}

TEST_F(FileSaveTest, LinksPermissionsAndOwnerAreKept) {
    const fs::path image = Dir / "images" / "game.atr";
    const Bytes data(2000, 0x5A);
    WriteBytes(image, Bytes(100, 1));
    chmod(image.c_str(), 0640);

    // Through a symbolic link: the link stays, the file it names changes.
    fs::create_symlink(image, Dir / "images" / "link.atr");
    ASSERT_TRUE(Save(Dir / "images" / "link.atr", {}, data));
    EXPECT_TRUE(fs::is_symlink(Dir / "images" / "link.atr"));
    EXPECT_EQ(ReadBytes(image), data);
    struct stat info {};
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A hard link: both names still share the one file, which holds the new contents.
    fs::create_hard_link(image, Dir / "images" / "second.atr");
    ino_t inode = info.st_ino;
    const Bytes other(1500, 0x6B);
    ASSERT_TRUE(Save(image, {}, other));
    EXPECT_EQ(ReadBytes(Dir / "images" / "second.atr"), other);
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(CacheCopies().empty());

    // Another user's file (only root may save one with its owner kept).
    if (geteuid() == 0) {
        fs::remove(Dir / "images" / "second.atr");
        ASSERT_EQ(chown(image.c_str(), 65534, 65534), 0);
        ASSERT_TRUE(Save(image, {}, data));
        ASSERT_EQ(stat(image.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_EQ(ReadBytes(image), data);
    }
}

// The file is writable, its folder is not: the save writes the file in place. Run as an unprivileged
// user (root may write any folder).
TEST_F(FileSaveTest, FolderThisUserCannotWriteToIsSavedInPlace) {
    const fs::path image = Dir / "images" / "game.atr";
    const Bytes before(3000, 0x33), header = {0x96, 0x02}, after(2500, 0x44);
    WriteBytes(image, before);
    struct stat info {};
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    chmod((Dir / "images").c_str(), 0555);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(image.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown((Dir / "cache").c_str(), 65534, 65534), 0);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (access((Dir / "images").c_str(), W_OK) == 0) _exit(4); // the folder must refuse this user
        _exit(Save(image, header, after) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "3: no unprivileged user, 4: the folder is writable, 1: save failed";
    EXPECT_EQ(ReadBytes(image), Joined(header, after));
    EXPECT_EQ(Names(Dir / "images"), std::vector<std::string>{"game.atr"});
    struct stat now {};
    ASSERT_EQ(stat(image.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, info.st_ino);
    EXPECT_TRUE(CacheCopies().empty());
}

TEST_F(FileSaveTest, RefusedFilesAreNotWritten) {
    const fs::path image = Dir / "images" / "locked.atr";
    WriteBytes(image, Bytes(10, 7));
    chmod(image.c_str(), 0444); // no write permission at all, refused also for root
    EXPECT_FALSE(Save(image, {}, Bytes(20, 8)));
    EXPECT_EQ(ReadBytes(image), Bytes(10, 7));
    EXPECT_FALSE(Save(Dir / "images", {}, Bytes(20, 8))) << "a folder";
    EXPECT_FALSE(Save(Dir / "absent" / "new.atr", {}, Bytes(20, 8))) << "no such folder";
    EXPECT_EQ(Names(Dir / "images"), std::vector<std::string>{"locked.atr"});
}

// Past the size limit (its signal ignored, as the program does) the write fails and the old file stays.
TEST_F(FileSaveTest, SizeLimitFailsTheSaveAndKeepsTheOldFile) {
    const fs::path image = Dir / "images" / "game.atr";
    WriteBytes(image, Bytes(1000, 1));
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "beside");
        if (inPlace) fs::create_hard_link(image, Dir / "images" / "second.atr");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(Save(image, {}, Bytes(100000, 2)) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadBytes(image), Bytes(1000, 1));
        EXPECT_TRUE(CacheCopies().empty());
    }
}

// Saves killed at any point: the file always holds one whole version, never a mix (in place, its copy
// does), and the next save or insert leaves no temporary file.
TEST_F(FileSaveTest, KilledSavesLeaveOneWholeVersionAndNoLitterAfterTheNext) {
    const fs::path image = Dir / "images" / "game.atr";
    const size_t size = 1 << 20;
    WriteBytes(image, Bytes(size, 0));
    auto wholeVersion = [](const Bytes &b) {
        return b.size() == size && std::all_of(b.begin(), b.end(), [&](uint8_t x) { return x == b[0]; });
    };
    srand(1);
    int leftovers = 0;
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "beside");
        if (inPlace) fs::create_hard_link(image, Dir / "images" / "second.atr");
        for (int i = 1; i <= 100; i++) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (uint8_t v = 1;; v++)
                    Save(image, {}, Bytes(size, v));
            }
            usleep(static_cast<useconds_t>(rand() % 4000));
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            Bytes now = ReadBytes(image);
            if (!inPlace) {
                ASSERT_TRUE(wholeVersion(now)) << "kill " << i;
            } else if (!wholeVersion(now)) {
                std::vector<std::string> copies = CacheCopies();
                ASSERT_EQ(copies.size(), 1u) << "kill " << i;
                ASSERT_TRUE(wholeVersion(ReadBytes(Dir / "cache" / "vantrel" / copies[0]))) << "kill " << i;
            }
            if (fs::exists(SaveTemporaryName(image.string()))) leftovers++;
        }
        // An insert takes the temporary file away, the next save (in either way) the cache copy too. The
        // last kill may have come between saves: one that came during a save leaves the file as this.
        const fs::path temp = SaveTemporaryName(image.string());
        if (!fs::exists(temp)) WriteBytes(temp, Bytes(100, 7));
        RemoveSaveLeftovers(image.string());
        EXPECT_FALSE(fs::exists(temp));
        WriteBytes(temp, Bytes(100, 7));
        ASSERT_TRUE(Save(image, {}, Bytes(size, 9)));
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_TRUE(wholeVersion(ReadBytes(image)));
        EXPECT_TRUE(CacheCopies().empty());
    }
    EXPECT_EQ(Names(Dir / "images"), (std::vector<std::string>{"game.atr", "second.atr"}));
    EXPECT_GT(leftovers, 0) << "no kill came during a save: the loop proved nothing";
}
