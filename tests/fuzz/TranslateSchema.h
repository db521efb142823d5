#pragma once
// The small schema the emulator's translator is fuzzed over: a table with a
// DATE column, a view, object types and an object table, in one in-memory
// database opened once per process.

#include <sqlite3.h>

#include <cstdlib>

inline sqlite3* TranslateSchema() {
  static sqlite3* Db = [] {
    sqlite3* Opened = nullptr;
    if (sqlite3_open(":memory:", &Opened) != SQLITE_OK) std::abort();
    sqlite3_exec(Opened,
                 "CREATE TABLE SETORES (CODIGO NUMBER(4) NOT NULL, NOME VARCHAR2(40), CRIADO DATE);"
                 "CREATE VIEW V_SETORES AS SELECT CODIGO, NOME FROM SETORES;",
                 nullptr, nullptr, nullptr);
    // Two types and an object table of one, in the catalogues the server
    // keeps them in (ObjectTypes.h, ObjectTables.h), for the object calls.
    sqlite3_exec(
        Opened,
        "CREATE TABLE OCIEMU_TYPES (OWNER, NAME, TYPECODE, COLLECTION_CODE, MAX_ELEMENTS);"
        "CREATE TABLE OCIEMU_TYPE_ATTRS (OWNER, TYPE_NAME, POSITION, NAME, DATA_TYPE, DATA_SIZE, "
        "PRECISION, SCALE, ATTR_OWNER, ATTR_TYPE);"
        "INSERT INTO OCIEMU_TYPES VALUES ('', 'ADDR_T', 108, 0, 0), ('', 'NUMS_T', 122, 247, 3), "
        "('', 'PERSON_T', 108, 0, 0);"
        "INSERT INTO OCIEMU_TYPE_ATTRS VALUES ('', 'ADDR_T', 1, 'STREET', 1, 10, 0, 0, '', ''), "
        "('', 'ADDR_T', 2, 'NO', 2, 22, 5, 1, '', ''), ('', 'ADDR_T', 3, 'SINCE', 12, 7, 0, 0, '', ''), "
        "('', 'NUMS_T', 1, '', 2, 22, 0, -127, '', ''), "
        "('', 'PERSON_T', 1, 'NAME', 1, 10, 0, 0, '', ''), "
        "('', 'PERSON_T', 2, 'ADDR', 108, 0, 0, 0, '', 'ADDR_T'), "
        "('', 'PERSON_T', 3, 'NUMS', 108, 0, 0, 0, '', 'NUMS_T');"
        "CREATE TABLE PEOPLE (NAME VARCHAR2(10), ADDR ADDR_T, NUMS NUMS_T);"
        "CREATE TABLE OCIEMU_OBJECT_TABLES (TABLE_NAME, OWNER, TYPE_OWNER, TYPE_NAME);"
        "CREATE TABLE OCIEMU_OIDS (TABLE_NAME, ROW_ID, OID);"
        "INSERT INTO OCIEMU_OBJECT_TABLES VALUES ('PEOPLE', '', '', 'PERSON_T');"
        "CREATE TRIGGER OCIEMU_OID_PEOPLE_I AFTER INSERT ON PEOPLE BEGIN "
        "INSERT INTO OCIEMU_OIDS VALUES ('PEOPLE', NEW.ROWID, RANDOMBLOB(16)); END;",
        nullptr, nullptr, nullptr);
    return Opened;
  }();
  return Db;
}
