// Tongyin — Access files (Jet 3, Jet 4, ACE) read page by page, every pointer checked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datasource/tablereader.h"

namespace tongyin::datasource {

// Opens an Access file of any of the three formats. Raises DataError: texts::errPasswordProtected
// for a file with a database password, texts::errEncrypted for an encrypted one,
// texts::errBadFile (+ detail) for anything it cannot read safely, texts::errCannotReadFile
// when the file cannot be read at all. Jet 3 text is decoded in the code page its header
// names, or else in the one the user's locale implies.
std::unique_ptr<TableReader> openAccessFile(const std::string &pathUtf8);

// The same for the bytes of a file already in memory.
std::unique_ptr<TableReader> openAccessBytes(std::vector<unsigned char> bytes);

}  // namespace tongyin::datasource
