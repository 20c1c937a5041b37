#pragma once

#include <QByteArray>
#include <QString>

// 8-bit text crosses into UTF-16 and back only here. Code pages carry the Windows numbers that peers
// and stored data name; 0 means "none given".
constexpr unsigned kCodePageUtf8 = 65001;
constexpr unsigned kCodePageUtf16 = 1200;

// The ANSI code page stands for the 8-bit text of this machine. It follows the locale's character
// set (UTF-8 and the plain C locale give 65001) until SetAnsiCodePage chooses one; 0 goes back to
// the locale.
unsigned GetAnsiCodePage();
void SetAnsiCodePage(unsigned codePage);

// The code page of a charset name as found in HTTP headers, meta tags and XML declarations,
// compared without regard to case; 0 for a name this system does not know.
unsigned GetCodePageFromCharset(const QString& charset);

// Code page 0 is the ANSI code page. Characters the code page cannot hold become '?'. The
// replacement table "strconv/<code page>.txt", when shipped, is applied to the text first.
QByteArray UnicodeToMultiByte(unsigned codePage, const QString& text);

// More than three bytes that begin with the UTF-8 byte-order mark are read as UTF-8 without the
// mark, whatever the code page. Code page 0 lets GuessCodePage choose. Invalid bytes become U+FFFD;
// nothing is ever cut off. An unknown code page falls back to the ANSI code page.
QString MultiByteToUnicode(unsigned codePage, const QByteArray& bytes);

// MultiByteToUnicode with the code page of the charset name (an unknown name lets the bytes decide).
QString CharsetToUnicode(const QString& charset, const QByteArray& bytes);

// The ANSI code page when the bytes are valid there, else UTF-8 when they are valid UTF-8, else the
// ANSI code page.
unsigned GuessCodePage(const QByteArray& bytes);

// The charset named by the first meta tag that holds "charset=", quoted or not; empty when none.
QString GetHtmlCharset(const QByteArray& html);

// The encoding named in the XML declaration; empty when there is none.
QString GetXmlEncoding(const QByteArray& xml);

// A page in the charset its meta tag names, else in the code page GuessCodePage gives.
QString HtmlToUnicode(const QByteArray& html);

// XML by the XML rules: a UTF-16LE byte-order mark, else the declared encoding, else UTF-8; only bytes
// that are not valid UTF-8 are read in the ANSI code page.
QString XmlToUnicode(const QByteArray& xml);
