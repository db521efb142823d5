#pragma once
// Our own declarations of the Oracle Call Interface (OCI) as its client library
// publishes it: the scalar types, the opaque handles, the numeric constants with
// their public names and values, and one function type per entry point that the
// Oracle layer binds at run time. Two sides read this header and nothing else
// of OCI: the Oracle layer (dataaccess/oracle), which calls the entry points
// through pointers of these types, and the client emulator (oci-emulator), which
// exports them, declared as `extern "C" OCIEnvCreate_t OCIEnvCreate;`, so that a
// signature that drifts on either side fails to compile.
//
// Everything here is C-compatible: scalar aliases, opaque or plain structs,
// function types and constants. Pointers are 8 bytes (64-bit Linux).

#include <cstddef>
#include <cstdint>

// --- Scalar types ---------------------------------------------------------------

using ub1 = unsigned char;
using sb1 = signed char;
using ub2 = unsigned short;
using sb2 = signed short;
using ub4 = unsigned int;
using sb4 = signed int;
using uword = unsigned int;
using sword = signed int;
using eword = signed int;
using text = unsigned char;
using OraText = unsigned char;
using boolean = int; // the client's truth value: 0 false, anything else true
using dvoid = void;

static_assert(sizeof(ub2) == 2 && sizeof(ub4) == 4 && sizeof(void*) == 8, "OCI scalar widths");

// --- Handles and descriptors (opaque; only the client knows their content) ------

struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIServer;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIDescribe;
struct OCITrans;
struct OCIComplexObject;
struct OCIParam;
struct OCISnapshot;
struct OCIRowid;
struct OCILobLocator;
struct OCIDirPathCtx;
struct OCIDirPathColArray;
struct OCIDirPathStream;
using OCIBlobLocator = OCILobLocator;
using OCIClobLocator = OCILobLocator;
using OCIBFileLocator = OCILobLocator;

// --- Client memory the Oracle layer reads ------------------------------------------
//
// The areas below belong to the client but the layer reads them byte by byte. The
// client (the emulator) fills them; the layer only reads them, through the
// offsets below and memcpy, never through typed pointers into packed bytes.
// Multi-byte numbers are little-endian unless a layout says otherwise.
//
// OCI 7 cursor data area (Cda_Def), allocated by the layer (sizeof(Cda_Def),
// zero-filled) and filled by every OCI 7 call on the cursor:
//
//   OFFSET  SIZE  FIELD             MEANING
//      0      2   V2ReturnCode      the call's status in the version 2 code set
//      2      2   FunctionType      SQL function code of the parsed statement
//      4      4   RowsProcessed     rows processed; for a query, fetched so far
//      8      2   ParseErrorOffset  where parsing failed, 0 when it did not
//     10      1   OciFunction       the OCI function last called
//     11      1   (reserved)
//     12      2   ReturnCode        Oracle error number of the last call
//     14      1   WarningFlags
//     15      1   (reserved)
//     16      4   (reserved)
//     20     16   RowId             ROWID of the last row processed (below)
//     36      4   OsError           operating-system error
//     40      1   Check             the client's "area in use" mark
//     41      7   (padding)
//     48      8   ClientState       the client's pointer to its own cursor
//     56     16   ClientTail        the client's private bytes
//
// The area is 64 bytes with 4-byte pointers; here pointers take 8, so the area
// is sized from the struct. The logon data area (Lda_Def) has the same shape.
//
// The ROWID at offset 20 is written by the client field by field (object,
// file, a byte the layer ignores, block, row). The layer reads bytes 20-34 as
// the packed layout A below, so each field keeps its natural alignment and the
// padding bytes 27 and 34 stay zero, and the block number stays below 2^24:
// the block is then read shifted one byte up and the row likewise, which is
// what DropLowZeroByte undoes.
struct Cda_RowId {
  ub4 ObjectNo; // 20: data object number; 0 for a restricted (Oracle 7) ROWID
  ub2 FileNo;   // 24: relative file number
  ub1 Unused;   // 26: not read
  ub1 Pad1;     // 27: zero
  ub4 BlockNo;  // 28: block in the file, below 2^24
  ub2 RowNo;    // 32: slot in the block
  ub2 Pad2;     // 34: zero
};

struct Cda_Def {
  sb2 V2ReturnCode;
  ub2 FunctionType;
  ub4 RowsProcessed;
  ub2 ParseErrorOffset;
  ub1 OciFunction;
  ub1 Reserved1;
  ub2 ReturnCode;
  ub1 WarningFlags;
  ub1 Reserved2;
  sb4 Reserved3;
  Cda_RowId RowId;
  sb4 OsError;
  ub1 Check;
  ub1 Padding[7];
  void* ClientState;
  ub1 ClientTail[16];
};
using Lda_Def = Cda_Def;

static_assert(offsetof(Cda_Def, FunctionType) == 2 && offsetof(Cda_Def, RowsProcessed) == 4 &&
                  offsetof(Cda_Def, ParseErrorOffset) == 8 && offsetof(Cda_Def, ReturnCode) == 12 &&
                  offsetof(Cda_Def, RowId) == 20 && offsetof(Cda_Def, ClientState) == 48,
              "OCI 7 cursor data area layout");
static_assert(sizeof(Cda_RowId) == 16 && offsetof(Cda_RowId, BlockNo) == 8 &&
                  offsetof(Cda_RowId, RowNo) == 12,
              "OCI 7 ROWID layout");

// Binary ROWIDs as the layer reads them: byte offsets of the four numbers.
//
//   LAYOUT  SIZE  OBJECT  FILE   BLOCK   ROW     NOT READ  SOURCE
//     A      15    0-3    4-5    7-10    11-14   6         Cda_Def bytes 20-34
//     B      14    0-3    4-5    8-11    12-13   6-7       8.0 client: inline in
//                                                          the ROWID descriptor
//     C      13    1-4    5-6    7-10    11-12   0         7.3 and 8.1 clients:
//                                                          behind the descriptor
//
// A and B are little-endian. In C the numbers of an extended ROWID (object
// number not 0) are big-endian; those of a restricted one little-endian.
struct TRowIdLayout {
  int Object; // 32 bits
  int File;   // 16 bits
  int Block;  // 32 bits
  int Row;    // 32 bits in A, 16 bits in B and C
};
constexpr TRowIdLayout RowIdLayoutA{0, 4, 7, 11};
constexpr TRowIdLayout RowIdLayoutB{0, 4, 8, 12};
constexpr TRowIdLayout RowIdLayoutC{1, 5, 7, 11};

// The ROWID descriptor (OCI_DTYPE_ROWID) as the layer reads it: its first two
// 32-bit words are the client's own; from the third word on it holds the ROWID
// in layout B (8.0 client) or a pointer to the ROWID in layout C (7.3 and 8.1
// clients). The emulator is an 8.1 client and uses layout C.
constexpr std::size_t RowIdDescriptorDataOffset = 8;
struct OCIRowidDescriptor80 {
  ub4 ClientWords[2];
  ub1 Data[16]; // layout B
};
struct OCIRowidDescriptor81 {
  ub4 ClientWords[2];
  const ub1* Data; // layout C, 13 bytes owned by the client
};
static_assert(offsetof(OCIRowidDescriptor80, Data) == RowIdDescriptorDataOffset &&
                  offsetof(OCIRowidDescriptor81, Data) == RowIdDescriptorDataOffset,
              "ROWID descriptor layout");

// --- Object, collection and value types ------------------------------------------

struct OCIType;
struct OCIRef;
struct OCIString;
struct OCIRaw;
struct OCIColl;
using OCIArray = OCIColl;
using OCITable = OCIColl;

using OCIInd = sb2;
using OCITypeCode = ub2;
using OCIDuration = ub2;
// The client declares these as C enumerations, which have the size of an int.
using OCIPinOpt = int;
using OCILockOpt = int;
using OCIRefreshOpt = int;
using OCITypeGetOpt = int;
using OCIObjectPropId = ub1;

constexpr int OCI_NUMBER_SIZE = 22;
// An Oracle NUMBER in the client's internal form: length byte, exponent, digits.
struct OCINumber {
  ub1 OCINumberPart[OCI_NUMBER_SIZE];
};

struct OCITime {
  ub1 OCITimeHH; // 0-23
  ub1 OCITimeMI; // 0-59
  ub1 OCITimeSS; // 0-59
};

// A calendar date as the client's date functions take it (8 bytes with padding).
struct OCIDate {
  sb2 OCIDateYYYY; // -4712 to 9999
  ub1 OCIDateMM;   // 1-12
  ub1 OCIDateDD;   // 1-31
  OCITime OCIDateTime;
};

// --- Callbacks the client calls into its caller -----------------------------------

using OCICallbackInBind = sb4 (*)(void* ictxp, OCIBind* bindp, ub4 iter, ub4 index, void** bufpp, ub4* alenp,
                                  ub1* piecep, void** indpp);
using OCICallbackOutBind = sb4 (*)(void* octxp, OCIBind* bindp, ub4 iter, ub4 index, void** bufpp,
                                   ub4** alenpp, ub1* piecep, void** indpp, ub2** rcodepp);
using OCICallbackDefine = sb4 (*)(void* octxp, OCIDefine* defnp, ub4 iter, void** bufpp, ub4** alenpp,
                                  ub1* piecep, void** indpp, ub2** rcodepp);
using OCICallbackLobRead = sb4 (*)(void* ctxp, const void* bufp, ub4 len, ub1 piece);
using OCICallbackLobWrite = sb4 (*)(void* ctxp, void* bufp, ub4* lenp, ub1* piecep);

// --- Constants --------------------------------------------------------------------

// Statuses.
constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NEED_DATA = 99;
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_STILL_EXECUTING = -3123;
constexpr sword OCI_CONTINUE = -24200;

// Handle types.
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_DESCRIBE = 7;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;

// Descriptor types.
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_ROWID = 54;
constexpr ub4 OCI_DTYPE_FILE = 56;

// Attributes. Several numbers mean different things on different handles.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1; // column, type attribute
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
constexpr ub4 OCI_ATTR_SERVER = 6; // service context
constexpr ub4 OCI_ATTR_IS_NULL = 7;
constexpr ub4 OCI_ATTR_SESSION = 7; // service context
constexpr ub4 OCI_ATTR_TYPE_NAME = 8;
constexpr ub4 OCI_ATTR_SCHEMA_NAME = 9;
constexpr ub4 OCI_ATTR_ROW_COUNT = 9; // statement
constexpr ub4 OCI_ATTR_SQLFNCODE = 10;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_ROWID = 19;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_CHARSET_ID = 31;
constexpr ub4 OCI_ATTR_LOBEMPTY = 45;
constexpr ub4 OCI_ATTR_PARAM = 124;
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;
constexpr ub4 OCI_ATTR_TYPECODE = 216;
constexpr ub4 OCI_ATTR_COLLECTION_TYPECODE = 217;
constexpr ub4 OCI_ATTR_COLLECTION_ELEMENT = 227;
constexpr ub4 OCI_ATTR_NUM_TYPE_ATTRS = 228;
constexpr ub4 OCI_ATTR_LIST_TYPE_ATTRS = 229;
constexpr ub4 OCI_ATTR_NUM_ELEMS = 234;

// External data types (SQLT) of binds, defines and describes.
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_RID = 11;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_AVC = 97;
constexpr ub2 SQLT_CUR = 102;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_LAB = 105;
constexpr ub2 SQLT_OSL = 106;
constexpr ub2 SQLT_NTY = 108;
constexpr ub2 SQLT_REF = 110;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILEE = 114;
constexpr ub2 SQLT_CFILEE = 115;
constexpr ub2 SQLT_RSET = 116;
constexpr ub2 SQLT_NCO = 122;

// Type codes of the object describe.
constexpr OCITypeCode OCI_TYPECODE_OBJECT = SQLT_NTY;
constexpr OCITypeCode OCI_TYPECODE_NAMEDCOLLECTION = SQLT_NCO;
constexpr OCITypeCode OCI_TYPECODE_VARRAY = 247;
constexpr OCITypeCode OCI_TYPECODE_TABLE = 248;

// Statement types (OCI_ATTR_STMT_TYPE).
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_UPDATE = 2;
constexpr ub2 OCI_STMT_DELETE = 3;
constexpr ub2 OCI_STMT_INSERT = 4;
constexpr ub2 OCI_STMT_CREATE = 5;
constexpr ub2 OCI_STMT_DROP = 6;
constexpr ub2 OCI_STMT_ALTER = 7;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;

// Environment modes (OCIInitialize, OCIEnvCreate) and OCIEnvInit's mode.
constexpr ub4 OCI_DEFAULT = 0;
constexpr ub4 OCI_THREADED = 1;
constexpr ub4 OCI_OBJECT = 2;
constexpr ub4 OCI_EVENTS = 4;
constexpr ub4 OCI_RESERVED1 = 8;
constexpr ub4 OCI_SHARED = 16;
constexpr ub4 OCI_NO_MUTEX = 128;
constexpr ub4 OCI_ENV_NO_MUTEX = 8;

// Logon, prepare, execute and fetch.
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_CRED_EXT = 2;
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub4 OCI_DESCRIBE_ONLY = 16;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 32;
constexpr ub2 OCI_FETCH_NEXT = 2;

// Piecewise transfer.
constexpr ub4 OCI_DATA_AT_EXEC = 2;
constexpr ub4 OCI_DYNAMIC_FETCH = 2;
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub1 OCI_FIRST_PIECE = 1;
constexpr ub1 OCI_NEXT_PIECE = 2;
constexpr ub1 OCI_LAST_PIECE = 3;
constexpr ub1 OCI_PARAM_IN = 1;
constexpr ub1 OCI_PARAM_OUT = 2;

// Describe and objects.
constexpr ub1 OCI_OTYPE_NAME = 1;
constexpr ub1 OCI_PTYPE_TYPE = 6;
constexpr OCIDuration OCI_DURATION_SESSION = 10;
constexpr OCITypeGetOpt OCI_TYPEGET_HEADER = 0;
constexpr ub2 OCI_OBJECTFREE_FORCE = 1;
constexpr OCIPinOpt OCI_PIN_ANY = 3;
constexpr OCILockOpt OCI_LOCK_NONE = 1;
constexpr uword OCI_NUMBER_UNSIGNED = 0;
constexpr uword OCI_NUMBER_SIGNED = 2;
constexpr OCIInd OCI_IND_NOTNULL = 0;
constexpr OCIInd OCI_IND_NULL = -1;

// LOBs and files.
constexpr ub1 OCI_FILE_READONLY = 1;
constexpr ub1 SQLCS_IMPLICIT = 1;

// OCI 7: opinit and olog modes.
constexpr ub4 OCI_EV_DEF = 0;
constexpr ub4 OCI_LM_DEF = 0;

// OCI 7: the version 2 return codes callers test by value; any other failure
// is the Oracle error number negated.
constexpr sword V2NoDataFound = 4;         // ORA-01403: end of the data
constexpr sword V2NotInSelectList = -303;  // ORA-01007: past the select list
constexpr sword V2UniqueConstraint = -9;   // ORA-00001
constexpr sword V2StillExecuting = -3123;  // ORA-03123: a non-blocking call runs on
constexpr sword V2NeedInputPiece = -3129;  // ORA-03129: the next input piece is wanted
constexpr sword V2NeedOutputPiece = -3130; // ORA-03130: a buffer for the next output piece is wanted

// OCI 7: obindps and odefinps operations.
constexpr ub1 OCI7_PIECEWISE = 0;
constexpr ub1 OCI7_ARRAY_OF_STRUCT = 1;

// Sizes.
constexpr int HDA_SIZE = 256; // OCI 7 host data area: the client's private state of a logon

// --- Entry points: one function type per export, <EntryName>_t -------------------

// OCI 7.
using obindps_t = sword(Cda_Def* cursor, ub1 opcode, OraText* sqlvar, sb4 sqlvl, ub1* pvctx, sb4 progvl,
                        sword ftype, sword scale, sb2* indp, ub2* alen, ub2* arcode, sb4 pv_skip,
                        sb4 ind_skip, sb4 alen_skip, sb4 rc_skip, ub4 maxsiz, ub4* cursiz, OraText* fmt,
                        sb4 fmtl, sword fmtt);
using obndra_t = sword(Cda_Def* cursor, OraText* sqlvar, sword sqlvl, ub1* progv, sword progvl, sword ftype,
                       sword scale, sb2* indp, ub2* alen, ub2* arcode, ub4 maxsiz, ub4* cursiz, OraText* fmt,
                       sword fmtl, sword fmtt);
using obndrn_t = sword(Cda_Def* cursor, sword sqlvn, ub1* progv, sword progvl, sword ftype, sword scale,
                       sb2* indp, OraText* fmt, sword fmtl, sword fmtt);
using obndrv_t = sword(Cda_Def* cursor, OraText* sqlvar, sword sqlvl, ub1* progv, sword progvl, sword ftype,
                       sword scale, sb2* indp, OraText* fmt, sword fmtl, sword fmtt);
using obreak_t = sword(Lda_Def* lda);
using ocan_t = sword(Cda_Def* cursor);
using oclose_t = sword(Cda_Def* cursor);
using ocof_t = sword(Lda_Def* lda);
using ocom_t = sword(Lda_Def* lda);
using ocon_t = sword(Lda_Def* lda);
using odefin_t = sword(Cda_Def* cursor, sword pos, ub1* buf, sword bufl, sword ftype, sword scale, sb2* indp,
                       OraText* fmt, sword fmtl, sword fmtt, ub2* rlen, ub2* rcode);
using odefinps_t = sword(Cda_Def* cursor, ub1 opcode, sword pos, ub1* bufctx, sb4 bufl, sword ftype,
                         sword scale, sb2* indp, OraText* fmt, sb4 fmtl, sword fmtt, ub2* rlen, ub2* rcode,
                         sb4 pv_skip, sb4 ind_skip, sb4 alen_skip, sb4 rc_skip);
using odescr_t = sword(Cda_Def* cursor, sword pos, sb4* dbsize, sb2* dbtype, sb1* cbuf, sb4* cbufl,
                       sb4* dsize, sb2* prec, sb2* scale, sb2* nullok);
using odessp_t = sword(Lda_Def* lda, OraText* objnam, size_t onlen, ub1* rsv1, size_t rsv1ln, ub1* rsv2,
                       size_t rsv2ln, ub2* ovrld, ub2* pos, ub2* level, OraText** argnam, ub2* arnlen,
                       ub2* dtype, ub1* defsup, ub1* mode, ub4* dtsiz, sb2* prec, sb2* scale, ub1* radix,
                       ub4* spare, ub4* arrsiz);
using oerhms_t = sword(Lda_Def* lda, sb2 rcode, OraText* buf, sword bufsiz);
using oermsg_t = sword(sb2 rcode, OraText* buf);
using oexec_t = sword(Cda_Def* cursor);
using oexfet_t = sword(Cda_Def* cursor, ub4 nrows, sword cancel, sword exact);
using oexn_t = sword(Cda_Def* cursor, sword iters, sword rowoff);
using ofen_t = sword(Cda_Def* cursor, sword nrows);
using ofetch_t = sword(Cda_Def* cursor);
using oflng_t = sword(Cda_Def* cursor, sword pos, ub1* buf, sb4 bufl, sword dtype, ub4* retl, sb4 offset);
using ognfd_t = sword(Lda_Def* lda, void* fdp);
using olog_t = sword(Lda_Def* lda, ub1* hda, OraText* uid, sword uidl, OraText* pswd, sword pswdl,
                     OraText* conn, sword connl, ub4 mode);
using ologof_t = sword(Lda_Def* lda);
using onbclr_t = sword(Lda_Def* lda);
using onbset_t = sword(Lda_Def* lda);
using onbtst_t = sword(Lda_Def* lda);
using oopen_t = sword(Cda_Def* cursor, Lda_Def* lda, OraText* dbn, sword dbnl, sword arsize, OraText* uid,
                      sword uidl);
using oopt_t = sword(Cda_Def* cursor, sword rbopt, sword waitopt);
using oparse_t = sword(Cda_Def* cursor, OraText* sqlstm, sb4 sqllen, sword defflg, ub4 lngflg);
using opinit_t = sword(ub4 mode);
using orol_t = sword(Lda_Def* lda);
using ogetpi_t = sword(Cda_Def* cursor, ub1* piecep, void** ctxpp, ub4* iterp, ub4* indexp);
using osetpi_t = sword(Cda_Def* cursor, ub1 piece, void* bufp, ub4* lenp);
using sqllda_t = void(Lda_Def* lda);
using sqlld2_t = void(Lda_Def* lda, OraText* cname, sb4* cnlen);

// OCI 8.
using OCIAttrGet_t = sword(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                           OCIError* errhp);
using OCIAttrSet_t = sword(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                           OCIError* errhp);
using OCIBindArrayOfStruct_t = sword(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 alskip,
                                     ub4 rcskip);
using OCIBindByName_t = sword(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, const OraText* placeholder,
                              sb4 placeh_len, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp,
                              ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode);
using OCIBindByPos_t = sword(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep,
                             sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len,
                             ub4* curelep, ub4 mode);
using OCIBindDynamic_t = sword(OCIBind* bindp, OCIError* errhp, void* ictxp, OCICallbackInBind icbfp,
                               void* octxp, OCICallbackOutBind ocbfp);
using OCIBindObject_t = sword(OCIBind* bindp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* pvszsp,
                              void** indpp, ub4* indszp);
using OCIBreak_t = sword(void* hndlp, OCIError* errhp);
using OCIDefineArrayOfStruct_t = sword(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 rlskip,
                                       ub4 rcskip);
using OCIDefineByPos_t = sword(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position,
                               void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep,
                               ub4 mode);
using OCIDefineDynamic_t = sword(OCIDefine* defnp, OCIError* errhp, void* octxp, OCICallbackDefine ocbfp);
using OCIDefineObject_t = sword(OCIDefine* defnp, OCIError* errhp, const OCIType* type, void** pgvpp,
                                ub4* pvszsp, void** indpp, ub4* indszp);
using OCIDescribeAny_t = sword(OCISvcCtx* svchp, OCIError* errhp, void* objptr, ub4 objnm_len, ub1 objptr_typ,
                               ub1 info_level, ub1 objtyp, OCIDescribe* dschp);
using OCIDescriptorAlloc_t = sword(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz,
                                   void** usrmempp);
using OCIDescriptorFree_t = sword(void* descp, ub4 type);
using OCIEnvInit_t = sword(OCIEnv** envpp, ub4 mode, size_t xtramem_sz, void** usrmempp);
using OCIErrorGet_t = sword(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp,
                            ub4 bufsiz, ub4 type);
using OCIHandleAlloc_t = sword(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz,
                               void** usrmempp);
using OCIHandleFree_t = sword(void* hndlp, ub4 type);
using OCIInitialize_t = sword(ub4 mode, void* ctxp, void* (*malocfp)(void* ctxp, size_t size),
                              void* (*ralocfp)(void* ctxp, void* memptr, size_t newsize),
                              void (*mfreefp)(void* ctxp, void* memptr));
using OCILdaToSvcCtx_t = sword(OCISvcCtx** svchpp, OCIError* errhp, Lda_Def* ldap);
using OCIParamGet_t = sword(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);
using OCIPasswordChange_t = sword(OCISvcCtx* svchp, OCIError* errhp, const OraText* user_name, ub4 usernm_len,
                                  const OraText* opasswd, ub4 opasswd_len, const OraText* npasswd,
                                  ub4 npasswd_len, ub4 mode);
using OCIServerAttach_t = sword(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len,
                                ub4 mode);
using OCIServerDetach_t = sword(OCIServer* srvhp, OCIError* errhp, ub4 mode);
using OCIServerVersion_t = sword(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype);
using OCISessionBegin_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode);
using OCISessionEnd_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
using OCIStmtExecute_t = sword(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                               const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode);
using OCIStmtFetch_t = sword(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode);
using OCIStmtGetPieceInfo_t = sword(OCIStmt* stmtp, OCIError* errhp, void** hndlpp, ub4* typep, ub1* in_outp,
                                    ub4* iterp, ub4* idxp, ub1* piecep);
using OCIStmtPrepare_t = sword(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len,
                               ub4 language, ub4 mode);
using OCIStmtSetPieceInfo_t = sword(void* hndlp, ub4 type, OCIError* errhp, const void* bufp, ub4* alenp,
                                    ub1 piece, const void* indp, ub2* rcodep);
using OCISvcCtxToLda_t = sword(OCISvcCtx* svchp, OCIError* errhp, Lda_Def* ldap);
using OCITransCommit_t = sword(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using OCITransRollback_t = sword(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
using OCILobAppend_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp,
                             OCILobLocator* src_locp);
using OCILobAssign_t = sword(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* src_locp,
                             OCILobLocator** dst_locpp);
using OCILobCharSetForm_t = sword(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub1* csfrm);
// The client's release, as Oracle's clients since 10g export it. Not an entry
// of the layer's table: DetectOCI asks it once, when the library has no
// version section.
using OCIClientVersion_t = void(sword* major_version, sword* minor_version, sword* update_num,
                                sword* patch_num, sword* port_update_num);
using OCILobCharSetId_t = sword(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub2* csid);
using OCILobCopy_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp,
                           OCILobLocator* src_locp, ub4 amount, ub4 dst_offset, ub4 src_offset);
using OCILobDisableBuffering_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp);
using OCILobEnableBuffering_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp);
using OCILobErase_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amount, ub4 offset);
using OCILobFileClose_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep);
using OCILobFileExists_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, boolean* flag);
using OCILobFileGetName_t = sword(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* filep,
                                  OraText* dir_alias, ub2* d_length, OraText* filename, ub2* f_length);
using OCILobFileIsOpen_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, boolean* flag);
using OCILobFileOpen_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, ub1 mode);
using OCILobFileSetName_t = sword(OCIEnv* envhp, OCIError* errhp, OCILobLocator** filepp,
                                  const OraText* dir_alias, ub2 d_length, const OraText* filename,
                                  ub2 f_length);
using OCILobFlushBuffer_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 flag);
using OCILobGetLength_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp);
using OCILobIsEqual_t = sword(OCIEnv* envhp, const OCILobLocator* x, const OCILobLocator* y,
                              boolean* is_equal);
using OCILobLoadFromFile_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dst_locp,
                                   OCILobLocator* src_filep, ub4 amount, ub4 dst_offset, ub4 src_offset);
using OCILobLocatorIsInit_t = sword(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp,
                                    boolean* is_initialized);
using OCILobRead_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset,
                           void* bufp, ub4 bufl, void* ctxp, OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm);
using OCILobTrim_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen);
using OCILobWrite_t = sword(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset,
                            void* bufp, ub4 buflen, ub1 piece, void* ctxp, OCICallbackLobWrite cbfp, ub2 csid,
                            ub1 csfrm);

// OCI 8 objects: the object cache, types, collections, dates, numbers, REFs,
// strings and nested tables.
using OCICacheFlush_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, void* context,
                              OCIRef* (*get)(void* context, ub1* last), OCIRef** ref);
using OCICacheFree_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc);
using OCICacheRefresh_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, OCIRefreshOpt option,
                                void* context, OCIRef* (*get)(void* context), OCIRef** ref);
using OCICacheUnmark_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc);
using OCICacheUnpin_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc);
using OCIObjectCopy_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, void* source,
                              void* null_source, void* target, void* null_target, OCIType* tdo,
                              OCIDuration duration, ub1 option);
using OCIObjectExists_t = sword(OCIEnv* env, OCIError* err, void* ins, boolean* exist);
using OCIObjectFlush_t = sword(OCIEnv* env, OCIError* err, void* object);
using OCIObjectFree_t = sword(OCIEnv* env, OCIError* err, void* instance, ub2 flags);
using OCIObjectGetAttr_t = sword(OCIEnv* env, OCIError* err, void* instance, void* null_struct, OCIType* tdo,
                                 const OraText** names, const ub4* lengths, ub4 name_count,
                                 const ub4* indexes, ub4 index_count, OCIInd* attr_null_status,
                                 void** attr_null_struct, void** attr_value, OCIType** attr_tdo);
using OCIObjectGetInd_t = sword(OCIEnv* env, OCIError* err, void* instance, void** null_struct);
using OCIObjectGetObjectRef_t = sword(OCIEnv* env, OCIError* err, void* object, OCIRef* object_ref);
using OCIObjectGetProperty_t = sword(OCIEnv* envh, OCIError* errh, const void* obj,
                                     OCIObjectPropId propertyId, void* property, ub4* size);
using OCIObjectGetTypeRef_t = sword(OCIEnv* env, OCIError* err, void* instance, OCIRef* type_ref);
using OCIObjectIsDirty_t = sword(OCIEnv* env, OCIError* err, void* ins, boolean* dirty);
using OCIObjectIsLocked_t = sword(OCIEnv* env, OCIError* err, void* ins, boolean* lock);
using OCIObjectLock_t = sword(OCIEnv* env, OCIError* err, void* object);
using OCIObjectMarkDelete_t = sword(OCIEnv* env, OCIError* err, void* instance);
using OCIObjectMarkDeleteByRef_t = sword(OCIEnv* env, OCIError* err, OCIRef* object_ref);
using OCIObjectMarkUpdate_t = sword(OCIEnv* env, OCIError* err, void* object);
using OCIObjectNew_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, OCITypeCode typecode,
                             OCIType* tdo, void* table, OCIDuration duration, boolean value, void** instance);
using OCIObjectPin_t = sword(OCIEnv* env, OCIError* err, OCIRef* object_ref, OCIComplexObject* corhdl,
                             OCIPinOpt pin_option, OCIDuration pin_duration, OCILockOpt lock_option,
                             void** object);
using OCIObjectPinCountReset_t = sword(OCIEnv* env, OCIError* err, void* object);
using OCIObjectPinTable_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc,
                                  const OraText* schema_name, ub4 s_n_length, const OraText* object_name,
                                  ub4 o_n_length, const OCIRef* scope_obj_ref, OCIDuration pin_duration,
                                  void** object);
using OCIObjectRefresh_t = sword(OCIEnv* env, OCIError* err, void* object);
using OCIObjectSetAttr_t = sword(OCIEnv* env, OCIError* err, void* instance, void* null_struct, OCIType* tdo,
                                 const OraText** names, const ub4* lengths, ub4 name_count,
                                 const ub4* indexes, ub4 index_count, OCIInd null_status,
                                 const void* attr_null_struct, const void* attr_value);
using OCIObjectUnmark_t = sword(OCIEnv* env, OCIError* err, void* object);
using OCIObjectUnmarkByRef_t = sword(OCIEnv* env, OCIError* err, OCIRef* ref);
using OCIObjectUnpin_t = sword(OCIEnv* env, OCIError* err, void* object);
using OCITypeByName_t = sword(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, const OraText* schema_name,
                              ub4 s_length, const OraText* type_name, ub4 t_length,
                              const OraText* version_name, ub4 v_length, OCIDuration pin_duration,
                              OCITypeGetOpt get_option, OCIType** tdo);
using OCITypeByRef_t = sword(OCIEnv* env, OCIError* err, const OCIRef* type_ref, OCIDuration pin_duration,
                             OCITypeGetOpt get_option, OCIType** tdo);
using OCICollAppend_t = sword(OCIEnv* env, OCIError* err, const void* elem, const void* elemind,
                              OCIColl* coll);
using OCICollAssign_t = sword(OCIEnv* env, OCIError* err, const OCIColl* rhs, OCIColl* lhs);
using OCICollAssignElem_t = sword(OCIEnv* env, OCIError* err, sb4 index, const void* elem,
                                  const void* elemind, OCIColl* coll);
using OCICollGetElem_t = sword(OCIEnv* env, OCIError* err, const OCIColl* coll, sb4 index, boolean* exists,
                               void** elem, void** elemind);
using OCICollMax_t = sb4(OCIEnv* env, const OCIColl* coll);
using OCICollSize_t = sword(OCIEnv* env, OCIError* err, const OCIColl* coll, sb4* size);
using OCICollTrim_t = sword(OCIEnv* env, OCIError* err, sb4 trim_num, OCIColl* coll);
using OCIDateAssign_t = sword(OCIError* err, const OCIDate* from, OCIDate* to);
using OCIDateFromText_t = sword(OCIError* err, const OraText* date_str, ub4 d_str_length, const OraText* fmt,
                                ub1 fmt_length, const OraText* lang_name, ub4 lang_length, OCIDate* date);
// The client documents the four date field accessors with these argument lists;
// here they are exported functions like every other entry point.
using OCIDateGetDate_t = void(const OCIDate* date, sb2* year, ub1* month, ub1* day);
using OCIDateGetTime_t = void(const OCIDate* date, ub1* hour, ub1* min, ub1* sec);
using OCIDateSetDate_t = void(OCIDate* date, sb2 year, ub1 month, ub1 day);
using OCIDateSetTime_t = void(OCIDate* date, ub1 hour, ub1 min, ub1 sec);
using OCIDateToText_t = sword(OCIError* err, const OCIDate* date, const OraText* fmt, ub1 fmt_length,
                              const OraText* lang_name, ub4 lang_length, ub4* buf_size, OraText* buf);
using OCINumberAssign_t = sword(OCIError* err, const OCINumber* from, OCINumber* to);
using OCINumberFromInt_t = sword(OCIError* err, const void* inum, uword inum_length, uword inum_s_flag,
                                 OCINumber* number);
using OCINumberFromReal_t = sword(OCIError* err, const void* rnum, uword rnum_length, OCINumber* number);
using OCINumberFromText_t = sword(OCIError* err, const OraText* str, ub4 str_length, const OraText* fmt,
                                  ub4 fmt_length, const OraText* nls_params, ub4 nls_p_length,
                                  OCINumber* number);
using OCINumberToInt_t = sword(OCIError* err, const OCINumber* number, uword rsl_length, uword rsl_flag,
                               void* rsl);
using OCINumberToReal_t = sword(OCIError* err, const OCINumber* number, uword rsl_length, void* rsl);
using OCINumberToText_t = sword(OCIError* err, const OCINumber* number, const OraText* fmt, ub4 fmt_length,
                                const OraText* nls_params, ub4 nls_p_length, ub4* buf_size, OraText* buf);
using OCIRefAssign_t = sword(OCIEnv* env, OCIError* err, const OCIRef* source, OCIRef** target);
using OCIRefClear_t = void(OCIEnv* env, OCIRef* ref);
using OCIRefIsEqual_t = boolean(OCIEnv* env, const OCIRef* x, const OCIRef* y);
using OCIRefIsNull_t = boolean(OCIEnv* env, const OCIRef* ref);
using OCIStringAllocSize_t = sword(OCIEnv* env, OCIError* err, const OCIString* vs, ub4* allocsize);
using OCIStringAssign_t = sword(OCIEnv* env, OCIError* err, const OCIString* rhs, OCIString** lhs);
using OCIStringAssignText_t = sword(OCIEnv* env, OCIError* err, const OraText* rhs, ub4 rhs_len,
                                    OCIString** lhs);
using OCIStringPtr_t = OraText*(OCIEnv* env, const OCIString* vs);
using OCIStringResize_t = sword(OCIEnv* env, OCIError* err, ub4 new_size, OCIString** str);
using OCIStringSize_t = ub4(OCIEnv* env, const OCIString* vs);
using OCITableDelete_t = sword(OCIEnv* env, OCIError* err, sb4 index, OCITable* tbl);
using OCITableExists_t = sword(OCIEnv* env, OCIError* err, const OCITable* tbl, sb4 index, boolean* exists);
using OCITableFirst_t = sword(OCIEnv* env, OCIError* err, const OCITable* tbl, sb4* index);
using OCITableLast_t = sword(OCIEnv* env, OCIError* err, const OCITable* tbl, sb4* index);
using OCITableNext_t = sword(OCIEnv* env, OCIError* err, sb4 index, const OCITable* tbl, sb4* next_index,
                             boolean* exists);
using OCITablePrev_t = sword(OCIEnv* env, OCIError* err, sb4 index, const OCITable* tbl, sb4* prev_index,
                             boolean* exists);
using OCITableSize_t = sword(OCIEnv* env, OCIError* err, const OCITable* tbl, sb4* size);

// OCI 8.1.
using OCIEnvCreate_t = sword(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void* ctxp, size_t size),
                             void* (*ralocfp)(void* ctxp, void* memptr, size_t newsize),
                             void (*mfreefp)(void* ctxp, void* memptr), size_t xtramem_sz, void** usrmempp);
using OCIDirPathAbort_t = sword(OCIDirPathCtx* dpctx, OCIError* errhp);
using OCIDirPathColArrayEntryGet_t = sword(OCIDirPathColArray* dpca, OCIError* errhp, ub4 rownum, ub2 colIdx,
                                           ub1** cvalpp, ub4* clenp, ub1* cflgp);
using OCIDirPathColArrayEntrySet_t = sword(OCIDirPathColArray* dpca, OCIError* errhp, ub4 rownum, ub2 colIdx,
                                           ub1* cvalp, ub4 clen, ub1 cflg);
using OCIDirPathColArrayRowGet_t = sword(OCIDirPathColArray* dpca, OCIError* errhp, ub4 rownum,
                                         ub1*** cvalppp, ub4** clenpp, ub1** cflgpp);
using OCIDirPathColArrayReset_t = sword(OCIDirPathColArray* dpca, OCIError* errhp);
using OCIDirPathColArrayToStream_t = sword(OCIDirPathColArray* dpca, const OCIDirPathCtx* dpctx,
                                           OCIDirPathStream* dpstr, OCIError* errhp, ub4 rowcnt, ub4 rowoff);
using OCIDirPathFinish_t = sword(OCIDirPathCtx* dpctx, OCIError* errhp);
using OCIDirPathLoadStream_t = sword(OCIDirPathCtx* dpctx, OCIDirPathStream* dpstr, OCIError* errhp);
using OCIDirPathPrepare_t = sword(OCIDirPathCtx* dpctx, OCISvcCtx* svchp, OCIError* errhp);
using OCIDirPathStreamReset_t = sword(OCIDirPathStream* dpstr, OCIError* errhp);
