#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// `utf8` with every Cyrillic letter of Windows-1251 written in Latin letters by the table of
// ICAO Doc 9303 (Part 3), the one of Russian passports, so that the text fits GSM-7: а a,
// б b, в v, г g, д d, е ё э e, ж zh, з z, и й i, к k, л l, м m, н n, о o, п p, р r, с s,
// т t, у u, ф f, х kh, ц ts, ч ch, ш sh, щ shch, ъ ie, ы y, ь dropped, ю iu, я ia; and of
// the other languages that Windows-1251 writes: ґ ѓ g, ђ d, є ie, ѕ џ dz, і ї i, ј j,
// љ lj, њ nj, ћ c, ќ k, ў u. A capital whose letters are more than one is written with the
// first alone a capital ("Жуков" gives "Zhukov"), or all of them inside a word of two
// letters or more that are all capitals ("ЖУКОВ" gives "ZHUKOV"); a word is a run of
// Cyrillic and ASCII letters, in which the invisible marks that plainPunctuation leaves out
// may stand. Every other character stays as it is. The table is our own:
// ICU's transliterators (BGN, ISO 9) give letters that GSM-7 lacks.
[[nodiscard]] std::string latinLetters(std::string_view utf8);

} // namespace telvoro
