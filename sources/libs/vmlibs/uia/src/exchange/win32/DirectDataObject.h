#pragma once
// The OLE data object of our clipboard and our drags: a list of formats, each
// with the medium it is rendered in. It counts its own references and deletes
// itself at zero.

#include <windows.h>
#include <objidl.h>

#include <vector>

namespace VM::UIA::DETAIL {

class DirectDataObject final : public IDataObject {
public:
    // Starts with one reference, the caller's.
    DirectDataObject();

    DirectDataObject(const DirectDataObject&) = delete;
    DirectDataObject& operator=(const DirectDataObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advises) override;

private:
    struct Entry {
        FORMATETC format;
        STGMEDIUM medium;
        IUnknown* releaser;  // what the medium was handed over with; may be null
    };

    ~DirectDataObject();

    Entry* findEntry(const FORMATETC& format);
    bool isThisObject(IUnknown* object);

    LONG m_references = 1;
    std::vector<Entry> m_entries;
};

}  // namespace VM::UIA::DETAIL
