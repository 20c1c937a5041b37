#pragma once

#include <QString>

// The account password as the index database stores it: the UTF-16LE password encrypted with
// AES-256-CBC in chunks of 1024 bytes, each from a zero IV, as Base64 in lines of 76 characters.
// The key comes from the pass phrase setting of the shipped NuoVault.ini, so both programs read
// what either wrote. The empty password is stored as the empty text.

// The stored text, or the empty text when encryption fails (the reason is logged).
QString EncryptPassword(const QString& password);
// The password, or the empty text when the stored text cannot be decrypted.
QString DecryptPassword(const QString& stored);
