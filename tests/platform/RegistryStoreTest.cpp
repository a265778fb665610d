/*
 * Checks a file-backed store of keys and typed values, mainly by what a second store object reads
 * back from the same file. The fixture gives each test a file named after it, so the tests do not
 * see one another's data; a test fills that file through a store or writes raw lines into it
 * before the load. The result of Load separates a usable file, even a damaged or missing one, from
 * a file in a foreign format. The last test uses the shared instance instead and expects built-in
 * values without any file.
 */
#include "sys/RegistryStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "sys/Paths.h"

namespace {

namespace fs = std::filesystem;

class RegistryStoreTest : public ::testing::Test {
protected:
    // The file name is the same in every run, so what an earlier run left has to go first;
    // removing a missing file is no error.
    void SetUp() override {
        file_ = plat::DataFolder() /
                (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".reg");
        fs::remove(file_);
    }
    void WriteFile(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    fs::path file_;
};

TEST_F(RegistryStoreTest, ValuesSurviveAReloadInAPrivateFile) {
    {
        // The inner block ends this store before the file is examined, so the second store can
        // take its values only from disk.
        plat::RegistryStore store(file_);
        EXPECT_TRUE(store.Load());  // no file yet: empty
        EXPECT_FALSE(store.HasKey("Software\\Parlevo"));
        ASSERT_TRUE(store.SetText("Software\\Parlevo\\Client", "Name", "tab\there\nnew % line 会议"));
        // 4000000000 lies above 2147483647, so a value squeezed through a signed 32-bit type would
        // not come back the same.
        ASSERT_TRUE(store.SetInt("Software\\Parlevo\\Client", "Count", 4000000000u));
        // A key without values must be written too, or it would be gone after the reload.
        ASSERT_TRUE(store.CreateKey("Software\\Parlevo\\Empty"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    plat::RegistryStore store(file_);
    ASSERT_TRUE(store.Load());
    // Names compare without regard to case, and separators at the ends do not count.
    EXPECT_EQ(store.GetText("SOFTWARE\\parlevo\\client\\", "name"), "tab\there\nnew % line 会议");
    EXPECT_EQ(store.GetInt("\\Software\\Parlevo\\Client", "COUNT"), 4000000000u);
    EXPECT_TRUE(store.HasKey("software\\parlevo\\empty"));
    // A value is read only as the type it was stored with.
    EXPECT_FALSE(store.GetInt("Software\\Parlevo\\Client", "Name"));
    EXPECT_FALSE(store.GetText("Software\\Parlevo\\Client", "Count"));
    EXPECT_FALSE(store.GetText("Software\\Parlevo\\Client", "Missing"));
}

TEST_F(RegistryStoreTest, DeleteKeyTakesSubkeysButNotSiblings) {
    plat::RegistryStore store(file_);
    store.SetInt("A\\B", "v", 1);
    store.SetInt("A\\B\\C", "v", 2);
    // "A\BC" begins with the text "A\B" but is no subkey of it; a plain prefix match in DeleteKey
    // would take it as well.
    store.SetInt("A\\BC", "v", 3);
    store.SetInt("A", "v", 4);
    EXPECT_TRUE(store.DeleteKey("a\\b"));
    EXPECT_FALSE(store.HasKey("A\\B"));
    EXPECT_FALSE(store.HasKey("A\\B\\C"));
    EXPECT_EQ(store.GetInt("A\\BC", "v"), 3u);
    EXPECT_EQ(store.GetInt("A", "v"), 4u);
    EXPECT_FALSE(store.DeleteKey("A\\B"));
    // An empty path names no key and is refused rather than read as a root above everything.
    EXPECT_FALSE(store.DeleteKey(""));

    EXPECT_TRUE(store.DeleteValue("A", "V"));
    EXPECT_FALSE(store.DeleteValue("A", "v"));
    // The key A has lost its last value here, but A\BC still lies below it.
    EXPECT_TRUE(store.HasKey("A"));

    plat::RegistryStore reloaded(file_);
    ASSERT_TRUE(reloaded.Load());
    EXPECT_FALSE(reloaded.HasKey("A\\B\\C"));
    EXPECT_EQ(reloaded.GetInt("A\\BC", "v"), 3u);
}

TEST_F(RegistryStoreTest, DamagedLinesAreDroppedAndTheRestKept) {
    // Fields are split by tabs: type, key, name, value. 4294967296 is 2^32, one more than 32 bits
    // hold, while 4294967295 just fits. "%G1" has a digit that is not hexadecimal, and "ab%4" ends
    // after one of the two digits an escape needs.
    WriteFile(
        "parlevo-registry 1\n"
        "text\tK\tgood\tyes\n"
        "int\tK\ttoo-big\t4294967296\n"
        "int\tK\tnot-a-number\t12x\n"
        "text\tK\tbad-escape\t%G1\n"
        "text\tK\tcut-escape\tab%4\n"
        "text\tK\tshort\n"
        "garbage without tabs\n"
        "key\t\n"
        "int\tK\tmax\t4294967295\n");
    plat::RegistryStore store(file_);
    EXPECT_TRUE(store.Load());
    EXPECT_EQ(store.GetText("K", "good"), "yes");
    EXPECT_EQ(store.GetInt("K", "max"), 4294967295u);
    for (const char* name : {"too-big", "not-a-number"}) EXPECT_FALSE(store.GetInt("K", name)) << name;
    for (const char* name : {"bad-escape", "cut-escape", "short"})
        EXPECT_FALSE(store.GetText("K", name)) << name;
}

TEST_F(RegistryStoreTest, AForeignFileIsSetAsideNotOverwritten) {
    WriteFile("something else entirely\n");
    plat::RegistryStore store(file_);
    EXPECT_FALSE(store.Load());
    fs::path bad = file_;
    bad += ".bad";
    ASSERT_TRUE(fs::exists(bad));
    std::ifstream in(bad);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "something else entirely");
    // A failed load leaves the store usable: the new value goes to the store's own file and the
    // copy set aside stays.
    EXPECT_TRUE(store.SetInt("K", "v", 1));
    EXPECT_TRUE(fs::exists(bad));
}

TEST(RegistryStoreInstance, AFreshUserGetsTheSystemDefaults) {
    // Each test binary starts with an empty data folder, so this is a user without a store.
    auto& store = plat::RegistryStore::Instance();
    EXPECT_EQ(store.GetText("SOFTWARE\\Microsoft\\DirectX", "Version"), "4.09.00.0904");
    EXPECT_FALSE(fs::exists(plat::DataFolder() / "registry"));  // nothing written by reading
}

}  // namespace
