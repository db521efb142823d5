#pragma once
// Start-up and end of the Oracle layer. A program that uses the layer calls
// StartOraModule once before it makes its first session, and EndOraModule
// once after its last statement ran and before the Oracle client is unloaded
// (its sessions must still be able to log off through the client).

// The session list and the default session are empty; the layer's long-wait
// cursor picture is installed and its field classes registered.
void StartOraModule();
// Disconnects every listed session and empties the list. Each session is
// disconnected even when one before it fails; the first failure is then
// raised.
void EndOraModule();
