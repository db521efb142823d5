/*
 * Maps a numeric identifier to a login-dialog text by scanning a table of languages, each holding
 * six texts at its own base identifier.
 */
#include "dataaccess/core/DAConsts.h"

#include <iterator>

namespace {

struct TLanguageTexts {
  int Base;
  const char* Texts[6];
};

const TLanguageTexts StringTable[] = {
    {0, {"Соединение", "Имя", "Пароль", "Сервер", "Соединить", "Отмена"}},
    {100, {"Connect", "User Name", "Password", "Server", "Connect", "Cancel"}},
    {200, {"Ouverture de session", "Nom utilisateur", "Mot de passe", "Chaîne centrale", "Ok", "Annuler"}},
    {300, {"Anmeldung", "Benutzername", "Kennwort", "Host-Zeichenfolge", "Ok", "Abbrechen"}},
    {400, {"Connessione", "Nome Utente", "Parola d'ordine", "Stringa Conn.Host", "Ok", "Elimina"}},
    {500, {"Rejestracja", "Użytkownik", "Hasło", "Opis hosta", "Ok", "Anuluj"}},
    {600, {"Entrar em Sessão", "Nome de Utilizador", "Senha", "Ligação ao Host", "Ok", "Cancelar"}},
    {700, {"Conectar", "Usuario", "Clave", "Cadena Conexión", "Ok", "Cancelar"}},
};

} // namespace

std::string LoadDAString(int Ident) {
  for (const TLanguageTexts& Language : StringTable) {
    // Ident 203 gives offset 3 against base 200, the French server label; for earlier bases the
    // offset is 203 or 103, out of range, so the scan moves on.
    const int Offset = Ident - Language.Base;
    if (Offset >= 0 && Offset < static_cast<int>(std::size(Language.Texts))) return Language.Texts[Offset];
  }
  // A negative identifier, or one past a language's six slots, matches no language.
  return "";
}
