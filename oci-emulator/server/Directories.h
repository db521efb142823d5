#pragma once
// Directory objects: the server's names for folders of the machine it runs
// on, through which BFILE values (Bfiles.h) name their files.
//
//   CREATE [OR REPLACE] DIRECTORY d AS 'path'
//   DROP DIRECTORY d
//
// They belong to the database, not to an account, and are kept in a catalogue
// table of the data file, OCIEMU_DIRECTORIES (NAME, PATH). A name is
// upper-cased unless quoted; one over 30 bytes is ORA-00972. The path is kept
// as written: nothing checks it until a file is looked for through it.

#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/SchemaStatements.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// CREATE [OR REPLACE] DIRECTORY or DROP DIRECTORY, words as
// RunSchemaStatement split them, object the index of the word DIRECTORY.
// Throws ORA-00955 for a name in use (without OR REPLACE) and ORA-04043 for
// dropping an unknown one.
void RunDirectoryStatement(TDatabase& database, std::string_view sql, const std::vector<TWord>& words,
                           std::size_t object);

// The path of the directory object of that exact name, or nothing.
std::optional<std::string> DirectoryPath(sqlite3* db, const std::string& name);
