// Module resources of this test program (resources/gp_tests.rc) and the
// registered resources that stand in for missing ones.

#include "vm/gp/Module.h"
#include "vm/gp/RegisteredResource.h"
#include "vm/gp/ResourceStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace VM::GP {
namespace {

// moduleHandle reports the handle through its reference argument; every test opens resources from
// the module it returns.
HINSTANCE thisModule() {
    HINSTANCE module = nullptr;
    moduleHandle(module);
    return module;
}

// Learns the size by seeking to the end, then seeks back to the start and reads everything in one
// call. Both seeks are absolute, so a stream left in the error state reads again.
std::string readAll(ResourceStream& stream) {
    IStorage& storage = *stream.storage();
    storage.seek64(0, IStorage::FromEnd);
    std::string bytes(static_cast<std::size_t>(storage.tell64()), '\0');
    storage.seek64(0, IStorage::FromStart);
    storage.read(bytes.data(), bytes.size());
    return bytes;
}

// Collects what the code under test writes to std::cerr.
class CapturedErrors {
public:
    // Swaps std::cerr's buffer for the string stream and puts the old buffer back on destruction,
    // so output is captured only while the object lives.
    CapturedErrors() : m_previous(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~CapturedErrors() { std::cerr.rdbuf(m_previous); }
    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_previous;
};

// The length must be passed because the bytes start with a NUL; without it the string would end at
// the first byte and be empty.
const std::string tenBytes("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10);

// The upper- and lower-case spellings must find the same 70-byte PNG, so names and types are
// matched regardless of case.
TEST(ResourceStreamTest, OpensModuleResourcesByNameIgnoringCase) {
    struct Case {
        const char* name;
        const char* type;
        std::string beginning;
        std::size_t size;
    } cases[] = {
        {"ONE-PIXEL.PNG", "PICTURE", "\x89PNG\r\n\x1A\n", 70},
        {"one-pixel.png", "picture", "\x89PNG\r\n\x1A\n", 70},
        {"TestStyles.txt", "STYLESHEET", "Label { color: #FF0000; }", 26},
        {"TENBYTES.BIN", "TTFd", tenBytes, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceStream stream;
        ASSERT_TRUE(stream.open(thisModule(), c.name, c.type));
        // A module resource opens in the Ok state, read-only and in native byte order.
        EXPECT_EQ(stream.storage()->state(), IStorage::Ok);
        EXPECT_EQ(stream.storage()->accessMode(), IStorage::AccessRead);
        EXPECT_EQ(stream.byteOrder(), Stream::NativeByteOrder);
        const std::string bytes = readAll(stream);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes.substr(0, c.beginning.size()), c.beginning);
    }
}

TEST(ResourceStreamTest, OpensModuleResourcesById) {
    ResourceStream stream;
    ASSERT_TRUE(stream.open(thisModule(), 1, "TTFd"));
    EXPECT_EQ(readAll(stream), tenBytes);
    // Only the low 16 bits name the resource.
    ResourceStream high;
    EXPECT_TRUE(high.open(thisModule(), 0x10001, "TTFd"));
}

TEST(ResourceStreamTest, ModuleResourcesAreReadOnly) {
    ResourceStream stream;
    ASSERT_TRUE(stream.open(thisModule(), 1, "TTFd"));
    // A write writes nothing and puts the storage into the error state, but the data is unchanged,
    // which readAll shows after its absolute seeks.
    EXPECT_EQ(stream.writeUInt32(0xFFFFFFFFu), 0u);
    EXPECT_EQ(stream.storage()->state(), IStorage::Error);
    EXPECT_EQ(readAll(stream), tenBytes);
}

TEST(ResourceStreamTest, MissingResourcesAreReportedOnce) {
    CapturedErrors errors;
    ResourceStream byName;
    EXPECT_FALSE(byName.open(thisModule(), "NO-SUCH.PNG", "PICTURE"));
    EXPECT_FALSE(byName.storage()->isOpen());
    ResourceStream byId;
    EXPECT_FALSE(byId.open(thisModule(), 99, "TTFd"));
    // Each failed open writes exactly one line: the name for a named lookup, and the type followed
    // by the id for a numeric one.
    EXPECT_EQ(errors.text(), "cannot resolve resource: NO-SUCH.PNG\ncannot resolve resource: TTFd 99\n");
}

// A stream opened again on something it cannot find is closed, not left on the
// earlier resource; null names and types are refused without throwing.
TEST(ResourceStreamTest, AFailedOpenClosesTheEarlierResource) {
    CapturedErrors errors;
    const struct {
        const char* name;
        std::function<bool(ResourceStream&)> reopen;
    } cases[] = {
        {"a missing name", [](ResourceStream& s) { return s.open(thisModule(), "NO-SUCH.PNG", "PICTURE"); }},
        {"a missing id", [](ResourceStream& s) { return s.open(thisModule(), 99, "TTFd"); }},
        {"a null name", [](ResourceStream& s) { return s.open(thisModule(), nullptr, "TTFd"); }},
        {"a null type", [](ResourceStream& s) { return s.open(thisModule(), "ONE-PIXEL.PNG", nullptr); }},
        {"a null type with an id", [](ResourceStream& s) { return s.open(thisModule(), 1, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceStream stream;
        ASSERT_TRUE(stream.open(thisModule(), 1, "TTFd"));
        bool opened = true;
        // Null names and types must return false rather than throw.
        EXPECT_NO_THROW(opened = c.reopen(stream));
        EXPECT_FALSE(opened);
        EXPECT_FALSE(stream.storage()->isOpen());
        // After the failed reopen, the storage behaves as closed: it reads nothing and reports
        // position -1.
        EXPECT_EQ(IStorage::Closed, stream.storage()->state());
        char byte = 'x';
        EXPECT_EQ(0u, stream.storage()->read(&byte, 1));
        EXPECT_EQ(-1, stream.storage()->tell64());
    }
}

TEST(ResourceStreamTest, FallsBackToRegisteredResources) {
    // The arrays are static because the registry hands back the same pointer later; registrations
    // also stay in place for later tests.
    static const char named[] = "registered by name";
    static const char typed[] = "registered by id";
    // These name and id are not among the module's resources, so the opens below can only succeed
    // through the registered entries.
    registerResource(Identifier(std::string("REGISTERED.TXT")), RegisteredResource{named, 18});
    registerResource(Identifier(std::string("STYLESHEET")), 7, RegisteredResource{typed, 16});

    ResourceStream byName;
    ASSERT_TRUE(byName.open(thisModule(), "REGISTERED.TXT", "STYLESHEET"));
    EXPECT_EQ(readAll(byName), "registered by name");
    ResourceStream byId;
    ASSERT_TRUE(byId.open(thisModule(), 7, "STYLESHEET"));
    EXPECT_EQ(readAll(byId), "registered by id");
    // Registered data is read-only too: the write returns 0 and the bytes read back unchanged.
    EXPECT_EQ(byId.writeUInt8(0), 0u);
    EXPECT_EQ(readAll(byId), "registered by id");
}

TEST(RegisteredResourceTest, AbsentEntriesThrow) {
    EXPECT_THROW(findRegisteredResource(Identifier(std::string("NEVER.REGISTERED"))), std::runtime_error);
    EXPECT_THROW(findRegisteredResource(Identifier(std::string("TTFd")), 12345), std::runtime_error);
    try {
        findRegisteredResource(Identifier(std::string("NEVER.REGISTERED")));
    } catch (const std::runtime_error& error) {
        // Any absent entry throws std::runtime_error with exactly this message.
        EXPECT_STREQ(error.what(), "resource not found");
    }
}

TEST(RegisteredResourceTest, LaterRegistrationsReplace) {
    static const char first[] = "1";
    static const char second[] = "22";
    const Identifier type(std::string("PICTURE"));
    registerResource(type, 42, RegisteredResource{first, 1});
    registerResource(type, 42, RegisteredResource{second, 2});
    // Comparing char pointers checks that lookup returns the registered pointer itself, not a copy
    // of its bytes.
    EXPECT_EQ(findRegisteredResource(type, 42).data, second);
    EXPECT_EQ(findRegisteredResource(type, 42).size, 2u);
    // The same id under another type is another entry.
    EXPECT_THROW(findRegisteredResource(Identifier(std::string("TTFd")), 42), std::runtime_error);
}

}  // namespace
}  // namespace VM::GP
