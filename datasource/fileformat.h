// Tongyin — recognising a file by its content, never by its name.
#pragma once

#include <string>

namespace tongyin::datasource {

enum class FileFormat {
    Missing,  // cannot be opened or read
    Unknown,  // none of the kinds below
    Jet3,     // Access 97 .mdb
    Jet4,     // Access 2000-2003 .mdb
    Ace,      // Access 2007+ .accdb
    Ole2,     // a compound document: a BIFF workbook, or an encrypted OOXML package
    Zip,      // a zip archive: an OOXML workbook, or something else zipped
};

FileFormat detectFileFormat(const std::string &pathUtf8);

}  // namespace tongyin::datasource
