// Malay (Bahasa Melayu) texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Provides the Malay wording as numbered rows that the compiler packs and the last definition
// turns into a language table. Translated sentences keep some parts fixed. In 41 the ruvex tag and
// the English word inside it are literal input for a contact's note, so they stay untranslated. In
// 32828 a day takes four characters with its space, which puts "Rab", the third day, at offset 8.
// The words of 12 and 13 complete 9 and 37, as in "Stesen destinasi ditutup".
constexpr TextEntry kEntries[] = {
    {2, u"Keutamaan"},
    {4, u"Laluan dengan statistik"},
    {5, u"Kosongkan masa juga"},
    {6, u"Cari"},
    {8, u"Isi automatik nama stesen"},
    {9, u"Stesen %s ditutup pada tempoh yang dipilih"},
    {10, u"Laluan tidak dapat dikira"},
    {11, u"Stesen %s\r\ntidak dikenali"},
    {12, u"asal"},
    {13, u"destinasi"},
    {14, u"Laluan terpendek"},
    {15, u"Pertukaran paling sedikit"},
    {16, u"Dari "},
    {17, u"Naik "},
    {18, u"Ruvex ditulis oleh\r\n%s\r\n%s\r\ndan\r\n%s\r\n%s\r\nTerima kasih kepada semua penumpang yang telah menghantar rangkaian kepada kami!"},
    {19, u"Arah"},
    {20, u"Kalkulator laluan kereta api bawah tanah"},
    {21, u"Turun di "},
    {22, u"Tukar di "},
    {23, u"Berjalan kaki ke "},
    {24, u"Masa kira-kira "},
    {25, u"(waktu operasi terhad)"},
    {26, u" stesen - "},
    {27, u" pertukaran"},
    {28, u" minit"},
    {36, u""},
    {37, u"Anda tidak memasukkan\r\nstesen %s"},
    {38, u"Ralat"},
    {41, u"tambahkan nota pada kenalan anda dalam bentuk <ruvex>station</ruvex> dengan \"station\" ialah hentian terdekat dari alamat kenalan tersebut"},
    {49, u"Adakah anda mahu memadam\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Nama keluarga/Syarikat"},
    {32814, u"Nama pertama"},
    {32815, u"Stesen"},
    {32818, u"Perihal Ruvex"},
    {32819, u"Rangkaian"},
    {32821, u"Laluan"},
    {32822, u"Pilihan"},
    {32824, u"Hantar komen"},
    {32825, u"Langgan senarai mel"},
    {32828, u"Isn Sel Rab Kha Jum Sab Ahd *** "},
    {32831, u"Tempat menarik"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Keluar"},
    {32840, u"Warna"},
    {32841, u"Jenis"},
    {32842, u"Fail"},
    {32843, u"Tarikh"},
    {32845, u"Kumpulan"},
    {32848, u"Batal"},
    {40007, u"Kosongkan"},
    {40008, u"Kenalan"},
    {40013, u"Hantar IR"},
    {40014, u"Terima IR"},
    {40017, u"Pilih"},
    {40020, u"Tutup/Buka"},
    {40021, u"Kalendar"},
    {40022, u"Butiran"},
    {40023, u"Salin"},
    {40024, u"Padam"},
    {40026, u"Kemas kini"},
    {40027, u"Kemas kini semua"},
    {40029, u"Arah balik"},
};

// The unnamed namespace gives kEntries and kPacked internal linkage. The other language sources
// can therefore use the same two names without a clash at link time.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// The name is one string, with the parentheses and the native name as part of it; a comparison
// against "Malay" alone would not be equal.
const LanguageTable kMalayTexts = MakeLanguageTable(u"Malay (Bahasa Melayu)", kPacked);

}  // namespace ruvex
