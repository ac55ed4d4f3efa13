// Turkish texts of the user interface, in logical order.
#include "texts/language_tables.h"

namespace ruvex {
namespace {

// Holds the Turkish wording as numbered rows that are packed at compile time into a named language
// table. Word order differs from the other languages: in 49 the %s comes before the question, and
// in 37 it opens the second line, as in "kalkış istasyonu girilmedi". Texts 16, 17 and 21 to 23
// end in a colon and a space, so the name after them takes no suffix. Text 26 stands between two
// figures, as in "7 istasyon - 2 aktarma".
constexpr TextEntry kEntries[] = {
    {2, u"Tercihler"},
    {4, u"İstatistikli rotalar"},
    {5, u"'Temizle' saati sıfırlar"},
    {6, u"Git"},
    {8, u"İstasyon adı tamamla"},
    {9, u"Seçilen dönemde %s istasyonu kapalı"},
    {10, u"Rota hesaplanamadı"},
    {11, u"Bilinmeyen istasyon:\r\n%s"},
    {12, u"kalkış"},
    {13, u"varış"},
    {14, u"En kısa rota"},
    {15, u"En az aktarma"},
    {16, u"Başlangıç: "},
    {17, u"Binin: "},
    {18, u"Ruvex'i yazanlar\r\n%s\r\n%s\r\nve\r\n%s\r\n%s\r\nBize ağ gönderen tüm yolculara teşekkürler!"},
    {19, u"Yön"},
    {20, u"Metro rota hesaplayıcı"},
    {21, u"İnin: "},
    {22, u"Aktarma: "},
    {23, u"Yürüyün: "},
    {24, u"Süre yaklaşık "},
    {25, u"(sınırlı çalışma saatleri)"},
    {26, u" istasyon - "},
    {27, u" aktarma"},
    {28, u" dk"},
    {36, u""},
    {37, u"Eksik bilgi:\r\n%s istasyonu girilmedi"},
    {38, u"Hata"},
    {49, u"\"%s\"\r\nsilinsin mi?"},
    {32812, u""},
    {32813, u"Soyadı/Şirket"},
    {32814, u"Adı"},
    {32815, u"İstasyon"},
    {32818, u"Ruvex Hakkında"},
    {32819, u"Ağ"},
    {32821, u"Hatlar"},
    {32822, u"Seçenekler"},
    {32824, u"Görüş gönderin"},
    {32825, u"E-posta listesi"},
    {32828, u"Pzt Sal Çar Per Cum Cmt Paz *** "},
    {32831, u"İlgi çekici yerler"},
    {32832, u""},
    {32833, u""},
    {32834, u""},
    {32835, u""},
    {32836, u""},
    {32839, u"Çıkış"},
    {32840, u"Renk"},
    {32841, u"Tür"},
    {32842, u"Dosya"},
    {32843, u"Tarih"},
    {32845, u"Gruplar"},
    {32847, u"Tamam"},
    {32848, u"İptal"},
    {40007, u"Temizle"},
    {40008, u"Kişiler"},
    {40013, u"IR ile gönder"},
    {40014, u"IR ile al"},
    {40017, u"Seç"},
    {40020, u"Kapat/Aç"},
    {40021, u"Takvim"},
    {40022, u"Ayrıntılar"},
    {40023, u"Kopyala"},
    {40024, u"Sil"},
    {40026, u"Güncelle"},
    {40027, u"Tümünü güncelle"},
    {40029, u"Dönüş"},
};

// A template argument has to be constant, so the rows must remain literals known to the compiler;
// the computed length then follows any change to them.
constexpr auto kPacked = PackTexts<PackedLength(kEntries)>(kEntries);

}  // namespace

// Its name must match the declaration seen by other sources, because a const defined without one
// is local to this file.
const LanguageTable kTurkishTexts = MakeLanguageTable(u"Turkish", kPacked);

}  // namespace ruvex
