#pragma once

#include <QByteArray>
#include <QString>

// A page may ask the web engine to look up the names of its links ahead of any click
// (x-dns-prefetch-control "on"), which tells a server that the page was opened. Once a page has
// turned that off, it cannot turn it on again, so every document the reader serves gets the
// control set to "off" before any element of its own: in an HTML page ahead of everything but its
// leading comments and doctype (which must stay first, or the page is laid out in quirks mode),
// in an XML document (SVG, XHTML) as the first child of its root element.
inline constexpr char kPrefetchOffMeta[] = "<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">";

// A frame is a document of its own, with a control of its own. Frames that come from the data file
// are served with the control, and the reader's page refuses frames of other URLs; but a frame
// written into its page's "srcdoc" attribute is neither requested nor navigated to. So the guard
// also renames every attribute of that name (a word "srcdoc" after a blank, '/' or quote), which
// leaves such a frame empty.
//
// Guards a document served with the media type; other types are left as they are. False for an
// XML document that cannot be served without a way around the guard: one whose root cannot be
// found, that asks to be transformed by a style sheet into a page of its own, or whose doctype
// declares markup or references (a '<', '&' or '%' inside its quotes) that could spell the
// attribute otherwise.
bool GuardDocument(const QString& mimeType, QByteArray& data);
// Whether GuardDocument changes documents of the type: pages and XML documents.
bool IsGuardedType(const QString& mimeType);
