#pragma once
// The data-access library's string table. It holds the texts of the login
// dialog's label sets (TLabelSet, DBAccess.h), six per language at a base
// identifier: base + 0 the caption, + 1 the user-name label, + 2 the password
// label, + 3 the server label, + 4 the connect button, + 5 the cancel button.
//
//   English 100, French 200, German 300, Italian 400, Polish 500,
//   Portuguese (Portugal) 600, Russian 0, Spanish 700

#include <string>

// The text of the entry; "" for an identifier the table does not hold.
std::string LoadDAString(int Ident);
