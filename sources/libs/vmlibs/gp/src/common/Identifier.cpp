/*
 * Interns texts in one process-wide hash table, so equal texts share a single entry that lives
 * until program exit; an Identifier holds the entry pointer. Each lookup hashes outside the lock,
 * then walks the bucket's singly linked chain under the mutex, comparing length and then bytes.
 */
#include "vm/gp/Identifier.h"

#include "common/CityHash64.h"

#include <array>
#include <cstring>
#include <mutex>

namespace VM::GP {
namespace {

// Fixed at 4096 buckets (a power of two: the bucket is the hash's low bits);
// the system interns a few thousand texts, so it never grows.
class IdentifierTable {
public:
    IdentifierTable() { m_buckets.fill(nullptr); }
    IdentifierTable(const IdentifierTable&) = delete;
    IdentifierTable& operator=(const IdentifierTable&) = delete;

    ~IdentifierTable() {
        for (DETAIL::IdentifierEntry* head : m_buckets) {
            while (head) {
                DETAIL::IdentifierEntry* next = head->next;
                delete head;
                head = next;
            }
        }
    }

    // Checks without inserting, so asking never grows the table.
    bool contains(const char* chars, std::size_t length) {
        const std::uint64_t hash = DETAIL::cityHash64(chars, length);
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const DETAIL::IdentifierEntry* entry = m_buckets[hash & (kBucketCount - 1)]; entry; entry = entry->next) {
            if (entry->text.size() == length && std::memcmp(entry->text.data(), chars, length) == 0)
                return true;
        }
        return false;
    }

    const DETAIL::IdentifierEntry* intern(const char* chars, std::size_t length) {
        const std::uint64_t hash = DETAIL::cityHash64(chars, length);
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Taken by reference so that a new entry can be linked in as the bucket's new head.
        DETAIL::IdentifierEntry*& head = m_buckets[hash & (kBucketCount - 1)];
        for (const DETAIL::IdentifierEntry* entry = head; entry; entry = entry->next) {
            if (entry->text.size() == length && std::memcmp(entry->text.data(), chars, length) == 0)
                return entry;
        }
        // The entry stores its hash and owns a copy of the text; the table's destructor frees it.
        head = new DETAIL::IdentifierEntry{head, std::string(chars, length), hash};
        return head;
    }

private:
    static constexpr std::size_t kBucketCount = 4096;
    std::array<DETAIL::IdentifierEntry*, kBucketCount> m_buckets;
    std::mutex m_mutex;
};

// Made on first use, so identifiers built by static initialisation in any
// translation unit find it ready; destroyed at exit after them.
IdentifierTable& identifierTable() {
    static IdentifierTable table;
    return table;
}

}  // namespace

Identifier::Identifier(const char* chars, std::size_t length)
    : m_entry(identifierTable().intern(length ? chars : "", length)) {}

Identifier::Identifier(const std::string& text) : Identifier(text.data(), text.size()) {}

bool Identifier::isInterned(const char* chars, std::size_t length) {
    return identifierTable().contains(length ? chars : "", length);
}

Identifier Identifier::empty() {
    // Built once, on the first call; every later call returns a copy of it.
    static const Identifier emptyIdentifier(std::string{});
    return emptyIdentifier;
}

bool Identifier::equals(const char* text) const {
    if (!text)
        return false;
    const std::string& own = m_entry->text;
    // The length comes from strlen, so an interned text with an embedded NUL never equals a C
    // string.
    return std::strlen(text) == own.size() && std::memcmp(own.data(), text, own.size()) == 0;
}

}  // namespace VM::GP
