#pragma once
// Small text helpers shared by the file copier and the explorer's favourites.
#include <QChar>
#include <QString>

namespace qv {

// Upper case of the Central European letters the programs' users type (ü é ď ä č ě ĺ ľ
// ž ô ö ů ý ť á í ó ú ň š ř ŕ) and of a..z; every other character is returned as is.
QChar UpCaseNational(QChar c);
// S without its last N characters (empty when N is at least the length).
QString CutRight(const QString& S, int N);
// S reversed, whatever its length.
QString ReverseStr(const QString& S);
// An 8.4 label for a favourite folder: the first 8 characters of the last path element
// (or of the name left of the last ".") and "." with up to 3 characters after the last
// ".". Both "/" and "\" separate path elements.
QString ShortPathLabel(const QString& path);

}  // namespace qv
