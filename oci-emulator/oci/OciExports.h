/*
 * Declares each exported entry point as a function of its shared typedef inside extern "C", so the
 * library's definition must match that type exactly. C linkage allows one function per name, so a
 * definition with a different parameter list cannot compile as an overload. OCIEMU_EXPORT puts
 * each name in the library's dynamic symbol table. The list spans the handle-based calls, the
 * object, string, number, date and collection helpers, the OCI 7 cursor calls and the emulator's
 * own test hook.
 */
#pragma once
// Every function oci.so exports, declared with the function types of the
// shared OCI declarations, so that a signature that differs from the one the
// Oracle layer calls through fails to compile. Tests that call the entry
// points directly include this too.

#include "dataaccess/oracle/OciDefs.h"
#include "oci-emulator/oci/TestHook.h"

// Default visibility keeps these symbols exported even when the library is built with hidden
// visibility as the default. This is a GCC and Clang attribute.
#define OCIEMU_EXPORT __attribute__((visibility("default")))

extern "C" {
// Each line only declares a function of the named type; the definition elsewhere inherits both the
// type and the visibility.
OCIEMU_EXPORT OCIEnvCreate_t OCIEnvCreate;
OCIEMU_EXPORT OCIInitialize_t OCIInitialize;
OCIEMU_EXPORT OCIEnvInit_t OCIEnvInit;
OCIEMU_EXPORT OCIHandleAlloc_t OCIHandleAlloc;
OCIEMU_EXPORT OCIHandleFree_t OCIHandleFree;
OCIEMU_EXPORT OCIDescriptorAlloc_t OCIDescriptorAlloc;
OCIEMU_EXPORT OCIDescriptorFree_t OCIDescriptorFree;
OCIEMU_EXPORT OCIErrorGet_t OCIErrorGet;
OCIEMU_EXPORT OCIServerAttach_t OCIServerAttach;
OCIEMU_EXPORT OCIServerDetach_t OCIServerDetach;
OCIEMU_EXPORT OCIServerVersion_t OCIServerVersion;
OCIEMU_EXPORT OCISessionBegin_t OCISessionBegin;
OCIEMU_EXPORT OCISessionEnd_t OCISessionEnd;
OCIEMU_EXPORT OCITransCommit_t OCITransCommit;
OCIEMU_EXPORT OCITransRollback_t OCITransRollback;
OCIEMU_EXPORT OCIAttrGet_t OCIAttrGet;
OCIEMU_EXPORT OCIAttrSet_t OCIAttrSet;
OCIEMU_EXPORT OCIStmtPrepare_t OCIStmtPrepare;
OCIEMU_EXPORT OCIBindByName_t OCIBindByName;
OCIEMU_EXPORT OCIBindArrayOfStruct_t OCIBindArrayOfStruct;
OCIEMU_EXPORT OCIBindDynamic_t OCIBindDynamic;
OCIEMU_EXPORT OCIStmtExecute_t OCIStmtExecute;
OCIEMU_EXPORT OCIParamGet_t OCIParamGet;
OCIEMU_EXPORT OCIDefineByPos_t OCIDefineByPos;
OCIEMU_EXPORT OCIDefineArrayOfStruct_t OCIDefineArrayOfStruct;
OCIEMU_EXPORT OCIDefineDynamic_t OCIDefineDynamic;
OCIEMU_EXPORT OCIStmtFetch_t OCIStmtFetch;
OCIEMU_EXPORT OCIBreak_t OCIBreak;
OCIEMU_EXPORT OCITypeByName_t OCITypeByName;
OCIEMU_EXPORT OCIDescribeAny_t OCIDescribeAny;
OCIEMU_EXPORT OCILobLocatorIsInit_t OCILobLocatorIsInit;
OCIEMU_EXPORT OCILobGetLength_t OCILobGetLength;
OCIEMU_EXPORT OCILobRead_t OCILobRead;
OCIEMU_EXPORT OCILobWrite_t OCILobWrite;
OCIEMU_EXPORT OCILobTrim_t OCILobTrim;
OCIEMU_EXPORT OCILobFileOpen_t OCILobFileOpen;
OCIEMU_EXPORT OCILobFileClose_t OCILobFileClose;
OCIEMU_EXPORT OCILobFileIsOpen_t OCILobFileIsOpen;
OCIEMU_EXPORT OCILobFileExists_t OCILobFileExists;
OCIEMU_EXPORT OCILobFileGetName_t OCILobFileGetName;
OCIEMU_EXPORT OCIStringAssignText_t OCIStringAssignText;
OCIEMU_EXPORT OCIStringPtr_t OCIStringPtr;
OCIEMU_EXPORT OCIStringSize_t OCIStringSize;
OCIEMU_EXPORT OCIStringResize_t OCIStringResize;
OCIEMU_EXPORT OCINumberFromInt_t OCINumberFromInt;
OCIEMU_EXPORT OCINumberToInt_t OCINumberToInt;
OCIEMU_EXPORT OCINumberFromReal_t OCINumberFromReal;
OCIEMU_EXPORT OCINumberToReal_t OCINumberToReal;
OCIEMU_EXPORT OCIDateGetDate_t OCIDateGetDate;
OCIEMU_EXPORT OCIDateGetTime_t OCIDateGetTime;
OCIEMU_EXPORT OCIDateSetDate_t OCIDateSetDate;
OCIEMU_EXPORT OCIDateSetTime_t OCIDateSetTime;
OCIEMU_EXPORT OCIDateAssign_t OCIDateAssign;
OCIEMU_EXPORT OCIBindObject_t OCIBindObject;
OCIEMU_EXPORT OCIDefineObject_t OCIDefineObject;
OCIEMU_EXPORT OCIObjectNew_t OCIObjectNew;
OCIEMU_EXPORT OCIObjectFree_t OCIObjectFree;
OCIEMU_EXPORT OCIObjectGetInd_t OCIObjectGetInd;
OCIEMU_EXPORT OCIObjectGetAttr_t OCIObjectGetAttr;
OCIEMU_EXPORT OCIObjectSetAttr_t OCIObjectSetAttr;
OCIEMU_EXPORT OCIObjectCopy_t OCIObjectCopy;
OCIEMU_EXPORT OCIObjectPin_t OCIObjectPin;
OCIEMU_EXPORT OCIObjectMarkUpdate_t OCIObjectMarkUpdate;
OCIEMU_EXPORT OCIObjectMarkDelete_t OCIObjectMarkDelete;
OCIEMU_EXPORT OCIObjectFlush_t OCIObjectFlush;
OCIEMU_EXPORT OCIObjectGetObjectRef_t OCIObjectGetObjectRef;
OCIEMU_EXPORT OCIRefIsNull_t OCIRefIsNull;
OCIEMU_EXPORT OCIRefClear_t OCIRefClear;
OCIEMU_EXPORT OCIRefAssign_t OCIRefAssign;
OCIEMU_EXPORT OCICollSize_t OCICollSize;
OCIEMU_EXPORT OCICollGetElem_t OCICollGetElem;
OCIEMU_EXPORT OCICollAppend_t OCICollAppend;
OCIEMU_EXPORT OCICollAssignElem_t OCICollAssignElem;
OCIEMU_EXPORT OCICollAssign_t OCICollAssign;
OCIEMU_EXPORT OCICollTrim_t OCICollTrim;
OCIEMU_EXPORT OCITableSize_t OCITableSize;
OCIEMU_EXPORT OCITableDelete_t OCITableDelete;
OCIEMU_EXPORT OCITableNext_t OCITableNext;
OCIEMU_EXPORT OCISvcCtxToLda_t OCISvcCtxToLda;
// The names from opinit on are the OCI 7 calls, which work on login and cursor data areas such as
// Cda_Def.
OCIEMU_EXPORT opinit_t opinit;
OCIEMU_EXPORT olog_t olog;
OCIEMU_EXPORT ologof_t ologof;
OCIEMU_EXPORT ocom_t ocom;
OCIEMU_EXPORT orol_t orol;
OCIEMU_EXPORT obreak_t obreak;
OCIEMU_EXPORT oerhms_t oerhms;
OCIEMU_EXPORT oopen_t oopen;
OCIEMU_EXPORT oclose_t oclose;
OCIEMU_EXPORT oparse_t oparse;
OCIEMU_EXPORT obndrv_t obndrv;
OCIEMU_EXPORT obindps_t obindps;
OCIEMU_EXPORT oexn_t oexn;
OCIEMU_EXPORT odescr_t odescr;
OCIEMU_EXPORT odefin_t odefin;
OCIEMU_EXPORT odefinps_t odefinps;
OCIEMU_EXPORT ofen_t ofen;
OCIEMU_EXPORT ocan_t ocan;
// ogetpi and osetpi form the polling pair that piecewise transfers through obindps and odefinps
// depend on.
OCIEMU_EXPORT ogetpi_t ogetpi;
OCIEMU_EXPORT osetpi_t osetpi;
// The one export outside the OCI interface: the fault-injection hook, with its type taken from
// TestHook.h.
OCIEMU_EXPORT ociemu_inject_t ociemu_inject;
}
