#pragma once
// The server's error records. Every failure inside the emulator is an
// EOciError carrying an Oracle error number and its message text; the C entry
// points turn it into a status and a record on the caller's error handle,
// formatted as the real server does: "ORA-%05d: <message>".

#include <sqlite3.h>

#include <exception>
#include <string>

class EOciError : public std::exception {
public:
  // The server's standard text for the number.
  explicit EOciError(int number);
  // A text with the details filled in (constraint names, positions ...).
  EOciError(int number, std::string message);

  int Number() const noexcept { return FNumber; }
  const std::string& Message() const noexcept { return FMessage; }
  // "ORA-00942: table or view does not exist"
  std::string Text() const;
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  int FNumber;
  std::string FMessage;
};

// The standard text of an Oracle error number (empty for numbers the emulator
// never raises).
std::string OraMessage(int number);

// What the server would have said for a failed SQLite call on db. The
// statement's SQL function code picks the words where Oracle's differ between
// INSERT, UPDATE and DELETE; owner, the account the statement runs in, names
// the schema of a column in the messages that name one.
EOciError SqliteError(sqlite3* db, int rc, int sqlFunctionCode, const std::string& owner = {});

// ORA-03001 for a form of statement the emulator does not run, where Oracle
// would: "unimplemented feature: the emulator does not run <form>".
EOciError UnimplementedForm(const std::string& form);

// ORA-21560 for a call's argument (named as its parameter) that is null,
// invalid or out of range.
EOciError InvalidArgument(const std::string& argument);

// Error numbers with a meaning of their own in the emulator.
enum : int {
  OraUniqueConstraint = 1,
  OraInvalidSql = 900,
  OraMissingNull = 908,
  OraNotGroupByExpression = 979,
  OraNestedGroupFunction = 978,
  OraAmbiguousColumn = 918,
  OraInvalidCharacter = 911,
  OraInvalidRelationalOperator = 920,
  OraFromNotFound = 923,
  OraInvalidIdentifier = 904,
  OraUnimplementedFeature = 3001,
  OraOuterJoinToTwoTables = 1417,
  OraViewNotChangeable = 1732,
  OraViewVirtualColumn = 1733,
  OraNotKeyPreserved = 1779,
  OraOuterJoinedToEachOther = 1416,
  OraOuterJoinWithOr = 1719,
  OraOuterJoinBothSides = 1468,
  OraInconsistentTypes = 932,
  OraNotProperlyEnded = 933,
  OraMissingSet = 971,
  OraTableNotFound = 942,
  OraNameInUse = 955,
  OraTooManyValues = 913,
  OraNotEnoughValues = 947,
  OraMissingOption = 922,
  OraInvalidSessionOption = 2248,
  OraNlsEnvironment = 12705,
  OraValueTooLarge = 12899,
  OraInvalidRowid = 1410,
  OraResourceBusy = 54,
  OraUnknownSavepoint = 1086,
  OraSequenceNotFound = 2289,
  OraSequenceNotAllowed = 2287,
  OraCurrvalNotDefined = 8002,
  OraTriggerExists = 4081,
  OraTriggerNotFound = 4080,
  OraMissingExpression = 936,
  OraTooManyRows = 1422,
  OraInternal = 600,
  OraInvalidCursor = 1001,
  OraFetchOutOfSequence = 1002,
  OraNotInSelectList = 1007,
  OraNotAllBound = 1008,
  OraNotLoggedOn = 1012,
  OraUserCancel = 1013,
  OraLogonDenied = 1017,
  OraNotAvailable = 1034,
  OraIllegalVariable = 1036,
  OraCannotInsertNull = 1400,
  OraNoDataFound = 1403,
  OraFetchedNull = 1405,
  OraFetchedTruncated = 1406,
  OraCannotUpdateToNull = 1407,
  OraDuplicateKeysFound = 1452,
  OraIntegerOverflow = 1455,
  OraInvalidNumber = 1722,
  OraDivisorIsZero = 1476,
  OraPrecisionExceeded = 1438,
  OraFloatPrecisionRange = 1724,
  OraNumberPrecisionRange = 1727,
  OraNumberScaleRange = 1728,
  OraDatePlusDate = 975,
  OraInvalidNumberModel = 1481,
  OraArgumentCount = 909,
  OraYearOutOfRange = 1841,
  OraInvalidMonth = 1843,
  OraInvalidDay = 1847,
  OraDayNotInMonth = 1839,
  OraInvalidWeekDay = 1846,
  OraInvalidHour = 1850,
  OraInvalidMinute = 1851,
  OraInvalidSecond = 1852,
  OraDateFormatMismatch = 1861,
  OraDateFormatNotRecognized = 1821,
  OraFormatEndsEarly = 1830,
  OraHourOf12 = 1849,
  OraNonNumericInDate = 1858,
  OraCheckConstraint = 2290,
  OraParentKeyNotFound = 2291,
  OraChildRecordFound = 2292,
  OraEndOfFile = 3113,
  OraOutOfMemory = 4030,
  OraNotConnected = 3114,
  OraPlSqlCompile = 6550,
  OraPlSqlValue = 6502,
  OraHostArrayIndex = 6513,
  OraInvalidDatatype = 902,
  OraTypeHasDependents = 2303,
  OraObjectNotFound = 4043,
  OraNumericOverflow = 1426,
  OraNumberOverflow = 22053,
  OraInvalidNumberValue = 22060,
  OraTnsUnresolved = 12154,
  OraTnsProtocol = 12560,
  OraBadMode = 24300,
  OraIllegalAttribute = 24315,
  OraInvalidLobLocator = 22275,
  OraLobRowNotLocked = 22920,
  OraNonexistentLob = 22922,
  OraTrimPastEnd = 22926,
  OraIllegalLobParameter = 24801,
  OraIdentifierTooLong = 972,
  OraMissingKeyword = 905,
  OraMissingLeftParenthesis = 906,
  OraMissingRightParenthesis = 907,
  OraLengthTooLong = 910,
  OraUnclosedText = 1756,
  OraMissingDoubleQuote = 1740,
  OraLiteralTooLong = 1704,
  OraZeroLengthIdentifier = 1741,
  OraNonexistentFile = 22285,
  OraFileOperationFailed = 22288,
  OraFileNotOpen = 22289,
  OraFileNameTooLong = 22298,
  OraZeroIterations = 24333,
  OraNoDescriptor = 24334,
  OraNotPrepared = 24337,
  OraNotExecuted = 24338,
  OraCallbackError = 24343,
  OraSuccessWithCompileError = 24344,
  OraTruncatedFetch = 24345,
  OraInvalidArgument = 21560,
  OraNoSuchElement = 22160,
  OraCollectionTypesDiffer = 22163,
  OraInvalidTrimSize = 22167,
  OraIndexOutOfRange = 22165,
  OraNonexistentAttribute = 22809,
  OraNotPersistent = 22885,
  // A write that waited WriteLockWaitMs for another session's transaction and
  // gave up (see Database.h).
  OraLockWaitExpired = 30006,
  // A stored object value that cannot be read as a value of its type. The
  // server's own word for an object image it cannot take apart: ORA-00600
  // would tell the user nothing, and the type-evolution errors (ORA-22337 and
  // its neighbours) blame a changed type, which is not the cause here.
  OraImageNotWellFormed = 22606,
  OraValueLargerThanType = 22814,
  OraExceedsSystemLimits = 22813,
  OraVarrayLimit = 22909,
  OraCursorNotAllowed = 22902,
  OraNestedTableStorage = 22913,
  OraInvalidHexNumber = 1465,
  OraConstructorArguments = 2315,
  OraObjectDoesNotExist = 21700,
  OraGroupFunctionNotAllowed = 934,
  OraTooManyArguments = 939,
  OraDuplicateColumnName = 957,
  OraBindInDefinition = 1027,
  OraIndexNotFound = 1418,
  OraEscapeLength = 1425,
  OraColumnAlreadyExists = 1430,
  OraViewNotAppropriate = 1702,
  OraSetNeedsSubquery = 1767,
  OraOrderByPosition = 1785,
  OraResultColumnCount = 1789,
  OraTooManyColumns = 1792,
  OraTooManyListItems = 1795,
  OraAnyOrAllMissing = 1797,
  OraOnePrimaryKey = 2260,
  OraSubqueryNotAllowed = 2251,
  OraInsufficientPrivileges = 1031,
};
