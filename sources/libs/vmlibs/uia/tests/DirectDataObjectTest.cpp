/*
 * Tests the OLE data object that a DataObjectHolder wraps by calling its IDataObject methods
 * directly. The fixture starts OLE, builds a holder from a text format that holds "held", and
 * keeps the interface pointer next to it. The tests cover which interfaces the object answers and
 * how a requested form is matched. They check how GetData shares the held block and ties its life
 * to the object through pUnkForRelease, how SetData takes ownership and replaces or appends
 * entries, and the methods OLE expects but the object does not support. Reference counts are read
 * by adding and releasing one reference.
 */
#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/TextClipBoardFormat.h"

#include "../src/exchange/win32/DirectDataObject.h"

#include <gtest/gtest.h>

#include <ole2.h>
#include <oleidl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using VM::UIA::DETAIL::DirectDataObject;

// Unicode text on the content aspect, with no target device and lindex -1. This is the form the
// fixture's entry matches, and tymed may name one medium or several.
FORMATETC textFormat(DWORD tymed = TYMED_HGLOBAL) {
    return FORMATETC{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, tymed};
}

// Copies the null-terminated text out of a global block; a block that cannot be locked gives an
// empty string. The unlock returns the lock count to where it was.
std::wstring blockText(HGLOBAL block) {
    const auto* text = static_cast<const wchar_t*>(GlobalLock(block));
    std::wstring result = text != nullptr ? text : L"";
    GlobalUnlock(block);
    return result;
}

// Allocates a movable block for the text plus its terminator at two bytes per wchar_t, so "abc"
// takes 2*3+2 = 8 bytes. The caller owns it until a SetData with release TRUE accepts it.
HGLOBAL textBlock(const std::wstring& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2 * text.size() + 2);
    std::memcpy(GlobalLock(block), text.c_str(), 2 * text.size() + 2);
    GlobalUnlock(block);
    return block;
}

// Current reference count, read without changing it.
ULONG references(IUnknown* object) {
    // AddRef returns the raised count and Release the lowered one, so Release answers the count as
    // it was before the call: 1 when only the holder's reference exists.
    object->AddRef();
    return object->Release();
}

// m_object does not add a reference of its own, as the count of 1 below shows, so it stays valid
// only while m_holder lives.
class DataObject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        VM::UIA::TextClipBoardFormat text;
        text.setText("held");
        m_holder = VM::UIA::makeDataObject(text);
        m_object = m_holder->object();
    }
    void TearDown() override {
        // The holder goes first, so the object loses its last reference while OLE is still
        // initialized.
        m_holder.reset();
        OleUninitialize();
    }

    std::unique_ptr<VM::UIA::DataObjectHolder> m_holder;
    IDataObject* m_object = nullptr;
};

TEST_F(DataObject, AnswersOnlyItsOwnInterfaces) {
    const struct {
        const IID* iid;
        HRESULT result;
    } cases[] = {{&IID_IDataObject, S_OK},
                 {&IID_IUnknown, S_OK},
                 {&IID_IDropSource, E_NOINTERFACE},
                 {&IID_IDropTarget, E_NOINTERFACE}};
    for (const auto& c : cases) {
        // The pointer starts non-null so that a refused query can be seen to clear it.
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.result, m_object->QueryInterface(*c.iid, &answer));
        if (c.result == S_OK) {
            // Both supported IIDs return the object itself, and each success adds a reference that
            // is given back at once.
            EXPECT_EQ(static_cast<void*>(m_object), answer);
            static_cast<IUnknown*>(answer)->Release();
        } else {
            EXPECT_EQ(nullptr, answer);
        }
    }
    // Every reference the queries took was released, which leaves the holder's one.
    EXPECT_EQ(1u, references(m_object));
}

TEST_F(DataObject, QueryGetDataChecksDeviceFormatAndMedium) {
    DVTARGETDEVICE device = {};
    const struct {
        const char* name;
        FORMATETC format;
        HRESULT result;
    } cases[] = {
        {"held format", textFormat(), S_OK},
        {"one of several media", textFormat(TYMED_HGLOBAL | TYMED_ISTREAM), S_OK},
        {"target device", FORMATETC{CF_UNICODETEXT, &device, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_DVTARGETDEVICE},
        {"other format", FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {"other aspect", FORMATETC{CF_UNICODETEXT, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {"other index", FORMATETC{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_FORMATETC},
        {"other medium", textFormat(TYMED_ISTREAM), DV_E_TYMED},
    };
    // Each case changes one field of the held form. A target device, another format, another
    // aspect or an lindex other than -1 each fails, and tymed passes as long as one of its bits is
    // HGLOBAL.
    for (auto c : cases)
        EXPECT_EQ(c.result, m_object->QueryGetData(&c.format)) << c.name;

    // A default-constructed object holds no entries, so even the held form is refused as an
    // unknown format.
    DirectDataObject* empty = new DirectDataObject;
    FORMATETC format = textFormat();
    EXPECT_EQ(DV_E_FORMATETC, empty->QueryGetData(&format));
    empty->Release();
}

TEST_F(DataObject, GetDataSharesTheBlockAndKeepsTheObjectAlive) {
    FORMATETC format = textFormat();
    STGMEDIUM first = {};
    STGMEDIUM second = {};
    ASSERT_EQ(S_OK, m_object->GetData(&format, &first));
    ASSERT_EQ(S_OK, m_object->GetData(&format, &second));
    EXPECT_EQ(static_cast<DWORD>(TYMED_HGLOBAL), first.tymed);
    // Both calls hand out the object's own block instead of copies. pUnkForRelease is the object,
    // so ReleaseStgMedium releases a reference rather than freeing the block.
    EXPECT_EQ(first.hGlobal, second.hGlobal);
    EXPECT_EQ(static_cast<IUnknown*>(m_object), first.pUnkForRelease);
    // One reference for the holder plus one for each outstanding medium: 1 + 2 = 3.
    EXPECT_EQ(3u, references(m_object));
    ReleaseStgMedium(&second);
    m_holder.reset();  // the caller's medium still holds the object and its block
    // The block still reads "held" because the reference in first keeps the object and its entry
    // alive.
    EXPECT_EQ(L"held", blockText(first.hGlobal));
    ReleaseStgMedium(&first);

    DVTARGETDEVICE device = {};
    FORMATETC withDevice{CF_UNICODETEXT, &device, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    auto* object = new DirectDataObject;
    STGMEDIUM none = {};
    // On an empty object every request answers DV_E_FORMATETC, the one with a target device and
    // GetDataHere included.
    EXPECT_EQ(DV_E_FORMATETC, object->GetData(&withDevice, &none));
    EXPECT_EQ(DV_E_FORMATETC, object->GetData(&format, &none));
    EXPECT_EQ(DV_E_FORMATETC, object->GetDataHere(&format, &none));
    object->Release();
}

TEST_F(DataObject, StreamMediumIsSharedByReference) {
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    FORMATETC format = textFormat(TYMED_ISTREAM);
    STGMEDIUM medium = {};
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = stream;
    stream->AddRef();  // ours, beside the one handed over
    ASSERT_EQ(S_OK, m_object->SetData(&format, &medium, TRUE));
    // With release TRUE the object keeps the reference it was handed, so the count is ours plus
    // the object's: 2.
    EXPECT_EQ(2u, references(stream));

    STGMEDIUM got = {};
    ASSERT_EQ(S_OK, m_object->GetData(&format, &got));
    EXPECT_EQ(stream, got.pstm);
    // A stream medium carries a reference of its own on the stream, so no pUnkForRelease is set,
    // unlike the HGLOBAL case.
    EXPECT_EQ(nullptr, got.pUnkForRelease);
    // The 2 from before, plus the reference held by got, makes 3.
    EXPECT_EQ(3u, references(stream));
    ReleaseStgMedium(&got);
    m_holder.reset();
    // Releasing got and destroying the holder drop the medium's and the object's references,
    // leaving only ours.
    EXPECT_EQ(1u, references(stream));
    stream->Release();
}

TEST_F(DataObject, SetDataReplacesOrAppendsAndNeedsOwnership) {
    FORMATETC format = textFormat();
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = textBlock(L"kept by caller");
    // Only media the object may own are accepted. Release FALSE answers E_NOTIMPL and the caller
    // keeps the block, which is freed below.
    EXPECT_EQ(E_NOTIMPL, m_object->SetData(&format, &medium, FALSE));
    DVTARGETDEVICE device = {};
    FORMATETC withDevice{CF_UNICODETEXT, &device, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // A target device is refused before the medium is taken, so the block is still the caller's to
    // free.
    EXPECT_EQ(DV_E_DVTARGETDEVICE, m_object->SetData(&withDevice, &medium, TRUE));
    GlobalFree(medium.hGlobal);

    medium.hGlobal = textBlock(L"replaced");
    // Same form as the held entry, so the new block replaces "held".
    ASSERT_EQ(S_OK, m_object->SetData(&format, &medium, TRUE));
    VM::UIA::TextClipBoardFormat text;
    ASSERT_TRUE(m_holder->readFormat(text));
    EXPECT_EQ("replaced", text.text());

    FORMATETC other{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 1);
    ASSERT_EQ(S_OK, m_object->SetData(&other, &medium, TRUE));
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(S_OK, m_object->EnumFormatEtc(DATADIR_GET, &formats));
    FORMATETC listed[3] = {};
    ULONG count = 0;
    formats->Next(3, listed, &count);
    formats->Release();
    // Replacing kept one entry and the new format appended a second, listed in insertion order. A
    // request for 3 returns 2.
    ASSERT_EQ(2u, count);
    EXPECT_EQ(CF_UNICODETEXT, listed[0].cfFormat);
    EXPECT_EQ(CF_TEXT, listed[1].cfFormat);
}

TEST_F(DataObject, MediumFromItsOwnGetDataGetsACopyAndNoSelfReference) {
    FORMATETC format = textFormat();
    STGMEDIUM own = {};
    ASSERT_EQ(S_OK, m_object->GetData(&format, &own));
    // Put back under the same format: the old block is released, so sharing
    // it would leave the entry on freed memory.
    ASSERT_EQ(S_OK, m_object->SetData(&format, &own, TRUE));
    // The medium's pUnkForRelease was the object itself. SetData keeps no such self-reference, so
    // the count is back to the holder's 1.
    EXPECT_EQ(1u, references(m_object));
    VM::UIA::TextClipBoardFormat text;
    ASSERT_TRUE(m_holder->readFormat(text));
    // The entry holds a copy taken before the old block went, so it still reads "held".
    EXPECT_EQ("held", text.text());

    ASSERT_EQ(S_OK, m_object->GetData(&format, &own));
    FORMATETC other{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ASSERT_EQ(S_OK, m_object->SetData(&other, &own, TRUE));
    STGMEDIUM first = {};
    STGMEDIUM second = {};
    ASSERT_EQ(S_OK, m_object->GetData(&format, &first));
    ASSERT_EQ(S_OK, m_object->GetData(&other, &second));
    // Distinct handles show that the CF_TEXT entry got its own copy, even though no block was
    // released under that format.
    EXPECT_NE(first.hGlobal, second.hGlobal);
    EXPECT_EQ(L"held", blockText(second.hGlobal));
    ReleaseStgMedium(&first);
    ReleaseStgMedium(&second);
}

TEST_F(DataObject, EnumerationCanonicalFormAndAdvisesAnswerAsOleExpects) {
    IEnumFORMATETC* formats = nullptr;
    // Only DATADIR_GET is enumerated, and an empty object has nothing to enumerate; both requests
    // answer E_NOTIMPL.
    EXPECT_EQ(E_NOTIMPL, m_object->EnumFormatEtc(DATADIR_SET, &formats));
    auto* empty = new DirectDataObject;
    EXPECT_EQ(E_NOTIMPL, empty->EnumFormatEtc(DATADIR_GET, &formats));
    empty->Release();

    FORMATETC in = textFormat();
    FORMATETC out = {};
    // The held form is already canonical, and ptd is cleared in the output.
    EXPECT_EQ(DATA_S_SAMEFORMATETC, m_object->GetCanonicalFormatEtc(&in, &out));
    EXPECT_EQ(nullptr, out.ptd);
    in.lindex = 0;
    EXPECT_EQ(DV_E_LINDEX, m_object->GetCanonicalFormatEtc(&in, &out));
    EXPECT_EQ(DV_E_FORMATETC, m_object->GetCanonicalFormatEtc(nullptr, &out));

    DWORD connection = 0;
    IEnumSTATDATA* advises = nullptr;
    // Advise connections are refused in every form.
    EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, m_object->DAdvise(&in, 0, nullptr, &connection));
    EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, m_object->DUnadvise(0));
    EXPECT_EQ(OLE_E_ADVISENOTSUPPORTED, m_object->EnumDAdvise(&advises));
}

TEST_F(DataObject, FormatThatCannotBeWrittenLeavesTheObjectEmpty) {
    struct Unwritable : VM::UIA::TextClipBoardFormat {
        bool write(Block& block) const override {
            // With no block written, makeDataObject still builds an object but stores no entry in
            // it.
            block = nullptr;
            return false;
        }
    };
    const auto holder = VM::UIA::makeDataObject(Unwritable());
    ASSERT_NE(nullptr, holder->object());
    FORMATETC format = textFormat();
    EXPECT_EQ(DV_E_FORMATETC, holder->object()->QueryGetData(&format));
    // The holder's hasFormat agrees with QueryGetData. The fixture's holder, built from a writable
    // format, still has its text.
    EXPECT_FALSE(holder->hasFormat(CF_UNICODETEXT));
    EXPECT_TRUE(m_holder->hasFormat(CF_UNICODETEXT));
}

}  // namespace
