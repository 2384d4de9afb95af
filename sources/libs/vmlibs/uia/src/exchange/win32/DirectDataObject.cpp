/*
 * Keeps data for OLE inside the process as a list of entries, each holding a format, the medium
 * with its data, and an optional object that releases that medium. SetData takes only media it may
 * own, and stores or replaces the entry matching format, aspect and index. GetData hands out the
 * stored medium without copying and arranges for the caller's release to leave the stored data
 * alone. The object counts its own references, deletes itself on the last Release, and keeps OLE
 * initialised while it lives.
 */
#include "exchange/win32/DirectDataObject.h"

#include <ole2.h>
#include <shlobj.h>

namespace VM::UIA::DETAIL {

namespace {

// Streams and storages are counted objects themselves, so sharing one needs only an AddRef.
bool sharesByReference(DWORD tymed) { return tymed == TYMED_ISTREAM || tymed == TYMED_ISTORAGE; }

}  // namespace

// Balanced by OleUninitialize in the destructor, one pair per object.
DirectDataObject::DirectDataObject() { OleInitialize(nullptr); }

DirectDataObject::~DirectDataObject() {
    for (Entry& entry : m_entries) {
        if (entry.format.ptd != nullptr)
            CoTaskMemFree(entry.format.ptd);
        // Frees the stored block, or releases the object that the entry was given to release it
        // with.
        ReleaseStgMedium(&entry.medium);
    }
    OleUninitialize();
}

HRESULT DirectDataObject::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    // Both interfaces give the same pointer, which keeps identity comparisons working.
    if (IsEqualIID(iid, IID_IDataObject) || IsEqualIID(iid, IID_IUnknown)) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DirectDataObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG DirectDataObject::Release() {
    // The decremented value is returned because the member is gone after delete this.
    const LONG references = InterlockedDecrement(&m_references);
    if (references == 0)
        delete this;
    return static_cast<ULONG>(references);
}

// The medium kind is not compared, so there is one entry per format, aspect and index; callers
// check the kind.
DirectDataObject::Entry* DirectDataObject::findEntry(const FORMATETC& format) {
    for (Entry& entry : m_entries) {
        if (entry.format.cfFormat == format.cfFormat && entry.format.dwAspect == format.dwAspect &&
            entry.format.lindex == format.lindex)
            return &entry;
    }
    return nullptr;
}

// Compared by IUnknown identity, so any interface pointer of this object matches.
bool DirectDataObject::isThisObject(IUnknown* object) {
    if (object == nullptr)
        return false;
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return false;
    const bool same = identity == static_cast<IUnknown*>(this);
    identity->Release();
    return same;
}

HRESULT DirectDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    if (format->ptd != nullptr)
        return DV_E_FORMATETC;
    const Entry* entry = findEntry(*format);
    // The requested medium kinds form a bitmask: a stored TYMED_HGLOBAL answers a request for
    // TYMED_HGLOBAL | TYMED_ISTREAM.
    if (entry == nullptr || (entry->format.tymed & format->tymed) == 0)
        return DV_E_FORMATETC;
    // The medium is shared; whoever releases the caller's copy must not free it.
    *medium = entry->medium;
    // An entry's releaser keeps the data alive for the caller. A stream or storage gets its own
    // reference. Anything else names this object as releaser, so the caller's release only drops
    // that reference.
    if (entry->releaser != nullptr) {
        medium->pUnkForRelease = entry->releaser;
        entry->releaser->AddRef();
    } else if (sharesByReference(medium->tymed)) {
        medium->pUnkForRelease = nullptr;
        if (medium->tymed == TYMED_ISTREAM)
            medium->pstm->AddRef();
        else
            medium->pstg->AddRef();
    } else {
        medium->pUnkForRelease = static_cast<IDataObject*>(this);
        AddRef();
    }
    return S_OK;
}

// Data is never copied into a medium the caller provides.
HRESULT DirectDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }

HRESULT DirectDataObject::QueryGetData(FORMATETC* format) {
    if (format == nullptr)
        return E_INVALIDARG;
    if (format->ptd != nullptr)
        return DV_E_DVTARGETDEVICE;
    const Entry* entry = findEntry(*format);
    if (entry == nullptr)
        return DV_E_FORMATETC;
    if ((entry->format.tymed & format->tymed) == 0)
        return DV_E_TYMED;
    return S_OK;
}

HRESULT DirectDataObject::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
    if (in == nullptr)
        return DV_E_FORMATETC;
    if (out == nullptr)
        return E_INVALIDARG;
    *out = *in;
    // No target device is ever reported, and only the whole-data index -1 is the same format.
    out->ptd = nullptr;
    return in->lindex == -1 ? DATA_S_SAMEFORMATETC : DV_E_LINDEX;
}

HRESULT DirectDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;
    // Keeping a medium that the caller goes on owning is not offered.
    if (!release)
        return E_NOTIMPL;
    if (format->ptd != nullptr)
        return DV_E_DVTARGETDEVICE;

    // Worked on as a copy so that the caller's structure stays as passed.
    STGMEDIUM taken = *medium;
    if (isThisObject(taken.pUnkForRelease)) {
        // A medium that came from our own GetData shares another entry's data;
        // holding that reference would keep us alive forever, and dropping it
        // would leave two entries freeing one block. The entry gets its own copy.
        if (!sharesByReference(taken.tymed)) {
            // The global block is duplicated, so each entry frees only its own.
            HANDLE copy = OleDuplicateData(taken.hGlobal, format->cfFormat, GMEM_MOVEABLE);
            if (copy == nullptr)
                return E_OUTOFMEMORY;
            taken.hGlobal = copy;
        }
        // Drops the reference that our GetData took on this object.
        taken.pUnkForRelease->Release();
        taken.pUnkForRelease = nullptr;
    }

    Entry* entry = findEntry(*format);
    if (entry == nullptr) {
        m_entries.push_back(Entry{*format, STGMEDIUM{}, nullptr});
        // Taken after push_back, which may move the other entries.
        entry = &m_entries.back();
    } else {
        // The old medium is released before the new one replaces it.
        ReleaseStgMedium(&entry->medium);
        entry->format = *format;
    }
    entry->format.tymed = taken.tymed;
    entry->medium = taken;
    // Null for a medium copied above, so the entry owns that copy.
    entry->releaser = taken.pUnkForRelease;
    return S_OK;
}

HRESULT DirectDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    if (formats == nullptr)
        return E_INVALIDARG;
    *formats = nullptr;
    // Only the get direction is offered, and an empty object reports E_NOTIMPL.
    if (direction != DATADIR_GET || m_entries.empty())
        return E_NOTIMPL;
    std::vector<FORMATETC> list;
    list.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        list.push_back(entry.format);
    // The shell's standard enumerator copies the list, so the local vector may go when this
    // returns.
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(list.size()), list.data(), formats);
}

// No change notifications are given.
HRESULT DirectDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT DirectDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT DirectDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

}  // namespace VM::UIA::DETAIL
