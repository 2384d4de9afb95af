#pragma once
// A stream that owns the file storage it reads and writes.

#include "vm/gp/FileStorage.h"
#include "vm/gp/Stream.h"

namespace VM::GP {

template <class tStreamBase>
class FileStreamBase : public tStreamBase {
public:
    FileStreamBase() { this->setStorage(&m_fileStorage); }

    FileStorage& fileStorage() { return m_fileStorage; }
    const FileStorage& fileStorage() const { return m_fileStorage; }

private:
    FileStorage m_fileStorage;
};

class FileStream : public FileStreamBase<Stream> {};

}  // namespace VM::GP
