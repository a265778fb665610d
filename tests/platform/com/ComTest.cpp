// The component layer: identifiers, registration in the registry store, creation through the library's
// class factory, reference counts reaching zero, and the registrations it refuses.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Oratel.h"
#include "com/ComRegistry.h"
#include "com/ComServer.h"
#include "sys/RegistryStore.h"

namespace fs = std::filesystem;
using namespace plat::com;

namespace {

// Gives each test an empty folder and a store file inside it. The process id in the folder name
// keeps test programs that run at the same time apart.
class ComRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("com-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_ = std::make_unique<plat::RegistryStore>(dir_ / "registry");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::unique_ptr<plat::RegistryStore> store_;
    const fs::path oratel_ = FAKE_ORATEL;
};

TEST(Guid, TextRoundTripAndBadText) {
    EXPECT_EQ(ToString(CLSID_Oratel), "{5B0E61A4-2C7D-4F19-9A3E-610D47B28C15}");
    auto back = ParseGuid(ToString(CLSID_Oratel));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, CLSID_Oratel);
    // In order: empty text, one digit too few, no braces, a character after the closing brace, and
    // a digit that is not hexadecimal.
    for (const char* bad :
         {"", "{5B0E61A4-2C7D-4F19-9A3E-610D47B28C1}", "5B0E61A4-2C7D-4F19-9A3E-610D47B28C15",
          "{5B0E61A4-2C7D-4F19-9A3E-610D47B28C15}x", "{ZB0E61A4-2C7D-4F19-9A3E-610D47B28C15}"})
        EXPECT_FALSE(ParseGuid(bad)) << bad;
}

TEST_F(ComRegistryTest, RegisteredClassIsCreatedAndEndsWhenItsLastReferenceGoes) {
    ASSERT_EQ(RegisterServer(*store_, CLSID_Oratel, oratel_), S_OK);
    // The library path is kept as the unnamed value of the class's server key.
    EXPECT_EQ(store_->GetText(ServerKey(CLSID_Oratel), ""), oratel_.string());
    // The store's file is the user's own (0600).
    struct stat st {};
    ASSERT_EQ(::stat(store_->File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(*store_, CLSID_Oratel, IID_IOratel, &object), S_OK);
    ASSERT_NE(object, nullptr);
    auto* lecture = static_cast<IOratel*>(object);

    // RTLD_NOLOAD gives a handle only if the library is already loaded, so this also shows that
    // the creation above loaded it.
    void* library = ::dlopen(oratel_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);  // the object lives; the factory is gone

    void* unknown = nullptr;
    ASSERT_EQ(lecture->QueryInterface(IID_IUnknown, &unknown), S_OK);
    // The pointer starts non-null, so the check below shows that a refused QueryInterface clears
    // it.
    void* none = lecture;
    EXPECT_EQ(lecture->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Creation holds the first reference, the successful QueryInterface the second and this AddRef
    // the third; the releases then count 2, 1, 0.
    EXPECT_EQ(lecture->AddRef(), 3u);
    EXPECT_EQ(lecture->Release(), 2u);
    EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 1u);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(lecture->Release(), 0u);
    EXPECT_EQ(canUnload(), S_OK);  // the last reference deleted the object
    ::dlclose(library);
}

TEST_F(ComRegistryTest, UnknownClassAndInterfaceAreRefused) {
    // Pointing the variable at itself makes it non-null, so the null check proves that the failed
    // call wrote to it.
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(*store_, CLSID_Oratel, IID_IOratel, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(RegisterServer(*store_, CLSID_Oratel, oratel_), S_OK);
    // Here the class is registered and only the interface is refused, which gives a different code
    // from a missing class.
    EXPECT_EQ(CoCreateInstance(*store_, CLSID_Oratel, IID_IOratelListen, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(*store_, IID_IOratel, IID_IOratel, &object), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(UnregisterServer(*store_, CLSID_Oratel), S_OK);
    EXPECT_EQ(CoCreateInstance(*store_, CLSID_Oratel, IID_IOratel, &object), REGDB_E_CLASSNOTREG);
}

TEST_F(ComRegistryTest, RegistrationFileWritableByOthersIsRefused) {
    ASSERT_EQ(RegisterServer(*store_, CLSID_Oratel, oratel_), S_OK);
    for (fs::perms extra : {fs::perms::group_write, fs::perms::others_write}) {
        // The mode is replaced, not extended, so each round tests one extra bit alone. The
        // registration itself is unchanged; the file's mode is enough for the refusal.
        fs::permissions(store_->File(), fs::perms::owner_read | fs::perms::owner_write | extra);
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(*store_, CLSID_Oratel, IID_IOratel, &object), E_ACCESSDENIED);
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(ComRegistryTest, OnlyAbsolutePathsToExistingLibrariesWithTheEntryPointServe) {
    // Registration demands an absolute path to an existing file, so both of these calls fail
    // before a creation is tried.
    EXPECT_EQ(RegisterServer(*store_, CLSID_Oratel, "liboratel.so"), E_FAIL);
    EXPECT_EQ(RegisterServer(*store_, CLSID_Oratel, dir_ / "absent.so"), E_FAIL);
    // A relative path written into the store by hand is not followed.
    ASSERT_TRUE(store_->SetText(ServerKey(CLSID_Oratel), "", "liboratel.so"));
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(*store_, CLSID_Oratel, IID_IOratel, &object), REGDB_E_CLASSNOTREG);
    // A file that is not a library, and a library without the entry point.
    const fs::path junk = dir_ / "junk.so";
    {
        std::FILE* f = std::fopen(junk.c_str(), "w");
        std::fputs("not a library", f);
        std::fclose(f);
    }
    // Registration does not look into the file, so junk is accepted here and fails only at
    // creation, when it cannot be loaded.
    ASSERT_EQ(RegisterServer(*store_, CLSID_Oratel, junk), S_OK);
    EXPECT_EQ(CoCreateInstance(*store_, CLSID_Oratel, IID_IOratel, &object), CO_E_DLLNOTFOUND);
    // Registering again replaces the earlier path. This library loads but lacks the entry point,
    // hence a different error code from that of the junk file.
    ASSERT_EQ(RegisterServer(*store_, CLSID_Oratel, FAKE_FOLIANT), S_OK);
    EXPECT_EQ(CoCreateInstance(*store_, CLSID_Oratel, IID_IOratel, &object), CO_E_ERRORINDLL);
    EXPECT_EQ(object, nullptr);
}

}  // namespace
