// Indonesian texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Holds the Indonesian wording as rows that pair a text number with a UTF-16 string. The rows are
// packed into one constant during compilation, and that constant is joined with the language name
// to form the table. Numbers rise down the rows, with gaps between them. The %s places belong to
// the messages: 18 has four, while 9, 11, 37 and 49 have one each. The words of 12 and 13 fit into
// 9 and 37, as in "Stasiun asal tutup pada periode yang dipilih".
constexpr TextEntry kEntries[] = {
    {2, u"Pengaturan"},
    {4, u"Rute dengan statistik"},
    {5, u"Kosongkan juga waktu"},
    {6, u"Cari"},
    {8, u"Isi otomatis nama stasiun"},
    {9, u"Stasiun %s tutup pada periode yang dipilih"},
    {10, u"Rute tidak dapat dihitung"},
    {11, u"Stasiun %s\r\ntidak dikenal"},
    {12, u"asal"},
    {13, u"tujuan"},
    {14, u"Rute terpendek"},
    {15, u"Transit paling sedikit"},
    {16, u"Dari "},
    {17, u"Naik "},
    {18, u"Ruvex ditulis oleh\r\n%s\r\n%s\r\ndan\r\n%s\r\n%s\r\nTerima kasih kepada semua penumpang yang telah mengirimkan jaringan kepada kami!"},
    {19, u"Arah"},
    {20, u"Kalkulator rute kereta bawah tanah"},
    {21, u"Turun di "},
    {22, u"Transit di "},
    {23, u"Jalan kaki ke "},
    {24, u"Waktu sekitar "},
    {25, u"(jam operasional terbatas)"},
    {26, u" stasiun - "},
    {27, u" transit"},
    {28, u" menit"},
    {36, u""},
    {37, u"Anda belum memasukkan\r\nstasiun %s"},
    {41, u"tambahkan catatan pada kontak Anda dalam bentuk <ruvex>station</ruvex> dengan \"station\" adalah halte terdekat dari alamat kontak tersebut"},
    {49, u"Apakah Anda ingin menghapus\r\n\"%s\" ?"},
    {32812, u""},
    {32813, u"Nama belakang/Perusahaan"},
    {32814, u"Nama depan"},
    {32815, u"Stasiun"},
    {32818, u"Tentang Ruvex"},
    {32819, u"Jaringan"},
    {32821, u"Jalur"},
    {32822, u"Opsi"},
    {32824, u"Kirim komentar"},
    {32825, u"Berlangganan milis"},
    {32828, u"Sen Sel Rab Kam Jum Sab Min *** "},
    {32831, u"Tempat menarik"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Keluar"},
    {32840, u"Warna"},
    {32841, u"Jenis"},
    {32842, u"Berkas"},
    {32843, u"Tanggal"},
    {32845, u"Grup"},
    {40007, u"Kosongkan"},
    {40008, u"Kontak"},
    {40013, u"Kirim via IR"},
    {40014, u"Terima via IR"},
    {40017, u"Pilih"},
    {40020, u"Tutup/Buka"},
    {40021, u"Kalender"},
    {40022, u"Detail"},
    {40023, u"Salin"},
    {40024, u"Hapus"},
    {40026, u"Perbarui"},
    {40027, u"Perbarui Semua"},
    {40029, u"Arah balik"},
};

// The packed length is a template argument, so kEntries must stay constexpr. It is worked out from
// the rows at each build, and no count needs editing when a text changes.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// A namespace-scope const is local to its source file unless an extern declaration comes first, so
// a rename made here alone would hide the table from other files.
const LanguageTable kIndonesianTexts = MakeLanguageTable(u"Indonesian", kPacked);

}  // namespace ruvex
