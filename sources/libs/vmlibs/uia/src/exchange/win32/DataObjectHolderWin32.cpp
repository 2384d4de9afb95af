/*
 * Wraps an IDataObject in a counted reference and moves formats through it as HGLOBAL memory.
 * readFormat asks first, then fetches the medium, decodes it and releases it. makeDataObject
 * builds an in-process data object carrying one format's block.
 */
#include "vm/uia/DataObjectHolder.h"

#include "vm/uia/ClipBoardFormat.h"
#include "exchange/win32/DirectDataObject.h"

#include <ole2.h>

namespace VM::UIA {

namespace {

FORMATETC globalMemoryFormat(unsigned formatId) {
    // Content aspect, every page (-1), no target device, and global memory only.
    return FORMATETC{static_cast<CLIPFORMAT>(formatId), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

}  // namespace

DataObjectHolder::DataObjectHolder(IDataObject* object) : m_object(object) {
    if (m_object != nullptr)
        m_object->AddRef();
}

DataObjectHolder::~DataObjectHolder() {
    if (m_object != nullptr)
        m_object->Release();
}

bool DataObjectHolder::hasFormat(unsigned formatId) const {
    FORMATETC format = globalMemoryFormat(formatId);
    // Only S_OK counts as present.
    return m_object != nullptr && m_object->QueryGetData(&format) == S_OK;
}

bool DataObjectHolder::readFormat(ClipBoardFormat& format) const {
    FORMATETC wanted = globalMemoryFormat(format.formatId());
    if (m_object == nullptr || m_object->QueryGetData(&wanted) != S_OK)
        return false;
    STGMEDIUM medium = {};
    if (FAILED(m_object->GetData(&wanted, &medium)))
        return false;
    // A medium of another kind counts as unread but is still released.
    const bool read = medium.tymed == TYMED_HGLOBAL && format.read(medium.hGlobal);
    // Frees the block, or hands it back to whoever lent it.
    ReleaseStgMedium(&medium);
    return read;
}

std::unique_ptr<DataObjectHolder> makeDataObject(const ClipBoardFormat& format) {
    auto* object = new DETAIL::DirectDataObject;
    ClipBoardFormat::Block block = nullptr;
    // If writing fails, the object is still returned, with no data in it.
    if (format.write(block)) {
        FORMATETC entry = globalMemoryFormat(format.formatId());
        STGMEDIUM medium = {};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = static_cast<HGLOBAL>(block);
        // TRUE hands the block to the object; if that fails, the block is still ours and is freed
        // here.
        if (FAILED(object->SetData(&entry, &medium, TRUE)))
            GlobalFree(medium.hGlobal);
    }
    auto holder = std::make_unique<DataObjectHolder>(object);
    // The holder's reference keeps the object alive after this release.
    object->Release();
    return holder;
}

}  // namespace VM::UIA
