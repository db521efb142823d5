// Start-up and end of the Oracle layer.

#include "dataaccess/oracle/OraModule.h"

#include "dataaccess/oracle/OraSqlArrow.h"
#include "framework/base/ClassRegistry.h"
#include "framework/base/Screen.h"
#include "tests/oracle/OraSessionFixture.h"

class OraModuleTest : public OraSessionTest {};

TEST_F(OraModuleTest, StartUpForgetsTheSessionsInstallsTheLongWaitPictureAndRegistersTheFieldClasses) {
  TOraSession& session = NewSession();
  StartOraModule();
  EXPECT_TRUE(Sessions().empty());
  EXPECT_EQ(DefaultSession(), nullptr);
  const std::optional<TCursorPicture> picture = CursorPicture(crLongWait);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->Pixels, SqlArrowCursor().Pixels);
  SetCursorPicture(crLongWait, {});
  // Forms find the field classes of Oracle columns by name; a label has none.
  for (const char* name : {"TCursorField", "TBFileField", "TOraDataSetField", "TOraReferenceField"})
    EXPECT_NE(FindClass(name), nullptr) << name;
  EXPECT_EQ(FindClass("TLabelField"), nullptr);
  FreeSession(session);
}

// One session that fails to disconnect stops neither the others nor the
// emptying of the list; its error comes out at the end.
TEST_F(OraModuleTest, TheEndDisconnectsEverySessionAndReportsTheFirstFailure) {
  TOraSession& lost = ConnectedSession();
  TOraSession& healthy = ConnectedSession();
  healthy.StartTransaction();
  healthy.ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'Reitoria')");
  lost.StartTransaction();
  Inject(*lost.OCIConnection(), OciEmuLoseConnection, 0);

  EXPECT_THROW(EndOraModule(), EOraError);
  EXPECT_FALSE(lost.Connected());
  EXPECT_FALSE(healthy.Connected());
  EXPECT_TRUE(Sessions().empty());
  EXPECT_EQ(DefaultSession(), nullptr);
  EXPECT_EQ(OCISessionTest::CountRows(Connected()), 1) << "the healthy session committed";
}
