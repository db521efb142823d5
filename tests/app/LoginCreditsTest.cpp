// The credits beside the login: they scroll while the window is open, and
// their worker ends with the window.

#include "tests/app/LoginFixture.h"

TEST_F(LoginTest, TheCreditsScrollWhileTheWindowIsOpenAndTheirWorkerEndsWithIt) {
  bool scrolled = false;
  RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    const TSecretPanel& credits = *window.SecretPanel1;
    EXPECT_TRUE(credits.Active());
    EXPECT_EQ(TMvTimer::LiveWorkers(), 1);
    scrolled = WaitForCredits(credits, credits.ScrollPos() + 3);
    window.btnCancelar->click();
  });
  EXPECT_TRUE(scrolled);
  EXPECT_EQ(TMvTimer::LiveWorkers(), 0);
}
