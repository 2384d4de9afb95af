#pragma once
// One reference to an OLE data object, released with the holder.

#include <memory>

struct IDataObject;

namespace VM::UIA {

class ClipBoardFormat;

class DataObjectHolder {
public:
    // Takes a reference of its own; null holds nothing.
    explicit DataObjectHolder(IDataObject* object);
    ~DataObjectHolder();
    DataObjectHolder(const DataObjectHolder&) = delete;
    DataObjectHolder& operator=(const DataObjectHolder&) = delete;

    IDataObject* object() const { return m_object; }

    // Reads the format from the object: false when the object does not offer
    // it in global memory or the block does not decode.
    bool readFormat(ClipBoardFormat& format) const;
    bool hasFormat(unsigned formatId) const;

private:
    IDataObject* m_object;
};

// A new data object offering the format, or nothing when the format cannot
// be written.
std::unique_ptr<DataObjectHolder> makeDataObject(const ClipBoardFormat& format);

}  // namespace VM::UIA
