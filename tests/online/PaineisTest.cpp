// The panel tiles as their host sees them: looks after calls and stepped timers.
#include "SeteSegmentos.h"
#include "TemporizadoresManuais.h"
#include "ucPainelConsumo.h"
#include "ucPainelDigital.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>
#include <functional>

using namespace OnLine;

namespace {

// Colours are written blue-green-red, red in the lowest byte: 0x404000 is blue 0x40, green 0x40,
// red 0, and 0xFF is pure red. They must go through CorBGR before being compared with a QColor.
constexpr int kCaixaAtiva = 0x404000, kCaixaInativa = 0x808080, kAtivo = 0x8000, kInativo = 0x4000;
constexpr int kAmarelo = 0xFFFF, kVermelho = 0xFF, kVerde = 0xFF00, kPreto = 0;

// The tile's controls as the user sees them: caption, back and digit colours, shown or not.
QLabel* Rotulo(const QWidget& t, const QString& nome)
{
    // findChild searches the whole child tree by object name, so these names are part of what the
    // tests rely on. EXPECT_NE does not stop the test: on a wrong name a null pointer is still
    // returned, and a caller that dereferences it crashes after the message.
    auto* l = t.findChild<QLabel*>(nome);
    EXPECT_NE(l, nullptr) << nome.toStdString();
    return l;
}
QLabel* Rotulo(const QWidget& t, const char* nome) { return Rotulo(t, QLatin1String(nome)); }
QWidget* Controle(const QWidget& t, const QString& nome)
{
    // Asking for QWidget matches labels as well as plain shapes, so colour and visibility checks
    // can use this for any control.
    auto* w = t.findChild<QWidget*>(nome);
    EXPECT_NE(w, nullptr) << nome.toStdString();
    return w;
}
QWidget* Controle(const QWidget& t, const char* nome) { return Controle(t, QLatin1String(nome)); }
// A channel's control of the digital tile: "lbConsumo", 2 is lbConsumo(2).
QString Do(const char* controle, int canal) { return QStringLiteral("%1(%2)").arg(QLatin1String(controle)).arg(canal); }
QLabel* Rotulo(const QWidget& t, const char* controle, int canal) { return Rotulo(t, Do(controle, canal)); }
QWidget* Controle(const QWidget& t, const char* controle, int canal) { return Controle(t, Do(controle, canal)); }
// The tile is never shown in these tests, so isVisible() would be false for everything.
// isVisibleTo(&t) tells whether the control would appear if the tile itself were shown.
bool Visivel(const QWidget& t, const char* controle, int canal) { return Controle(t, controle, canal)->isVisibleTo(&t); }
// Colours are read from the palette, not from painted pixels, so a tile that coloured itself by
// other means would not be seen here.
QColor Fundo(const QWidget* w) { return w->palette().color(QPalette::Window); }
QColor Digitos(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

void Clica(QWidget& w, QPointF ponto)
{
    // The press goes straight to the tile, in tile coordinates, even where a child label lies
    // under the point. sendEvent is synchronous, so the effect can be checked on return; no
    // release follows.
    QMouseEvent e(QEvent::MouseButtonPress, ponto, w.mapToGlobal(ponto), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// ---- consumption tile ----

struct LookConsumo {
    // Rows of the table fill this struct by position, so a field moved or inserted here shifts the
    // meaning of each row. The colour fields hold blue-green-red values; this one is the
    // background of CxEquip.
    int caixa;
    int fundo;          // both value labels
    int digitos;        // counter label
    QString texto;      // counter label
    QString textoDia;
    // lbConsumo is expected to be the opposite, so one flag covers both labels.
    bool diaVisivel;
    int luz;
    bool alarme;
};

struct CasoConsumo {
    const char* nome;
    // Receives the timers the tile was built with, so a step can move time between two calls on
    // the tile.
    std::function<void(ucPainelConsumo&, TemporizadoresManuais&)> passos;
    LookConsumo esperado;
};

// Each row starts from a fresh tile. The 2999 ms row ends with a black light because the light
// flips every 500 ms, starting with black: the fifth flip, at 2500 ms, is black again, and one
// more millisecond turns it green.
const CasoConsumo kCasosConsumo[] = {
    {"inicial", [](auto&, auto&) {},
     {kCaixaInativa, kInativo, kPreto, "0000000", "0000000/d", false, 0xC0C0, false}},
    {"ativo tres segundos depois",
     [](ucPainelConsumo& t, TemporizadoresManuais& r) { t.SetActive(); r.avanca(3000); },
     {kCaixaAtiva, kAtivo, kPreto, "0000000", "0000000/d", false, kVerde, false}},
    {"ainda piscando antes de tres segundos",
     [](ucPainelConsumo& t, TemporizadoresManuais& r) { t.SetActive(); r.avanca(2999); },
     {kCaixaInativa, kInativo, kPreto, "0000000", "0000000/d", false, kPreto, false}},
    {"alarme dentro de tres segundos cancela a ativacao",
     [](ucPainelConsumo& t, TemporizadoresManuais& r) {
         t.SetActive();
         // The alarm arrives 1000 ms into the three-second wait, and 5000 ms more carry the clock
         // to 6000, well past the moment of activation. Box and digits must still look inactive.
         r.avanca(1000);
         t.SetAlarmOn();
         r.avanca(5000);
     },
     {kCaixaInativa, kInativo, kAmarelo, "0000000", "0000000/d", false, kAmarelo, true}},
    {"alarme desligado volta os digitos e guarda o fundo",
     [](ucPainelConsumo& t, TemporizadoresManuais& r) {
         t.SetActive();
         r.avanca(3000);
         // The alarm darkens the label background from kAtivo to kInativo, and switching it off
         // restores only the digit colour. The box stays active and the light ends yellow, not
         // green.
         t.SetAlarmOn();
         t.SetAlarmOff();
     },
     {kCaixaAtiva, kInativo, kPreto, "0000000", "0000000/d", false, kAmarelo, false}},
    {"falha",
     [](ucPainelConsumo& t, TemporizadoresManuais& r) {
         // A real value is shown first and activation completes, so the dashes and the inactive
         // box prove that SetFail replaced both.
         t.setConsumo(50);
         t.SetActive();
         r.avanca(3000);
         t.SetFail();
     },
     {kCaixaInativa, kInativo, kPreto, "-------", "-------", false, kVermelho, false}},
    {"falha durante o alarme esconde a lampada e guarda os digitos",
     [](ucPainelConsumo& t, TemporizadoresManuais& r) {
         // Failure hides the lamp but leaves the digits in the alarm's yellow. The three seconds
         // that follow show that no timer brings the lamp back or changes the red light.
         t.SetAlarmOn();
         t.SetFail();
         r.avanca(3000);
     },
     {kCaixaInativa, kInativo, kAmarelo, "-------", "-------", false, kVermelho, false}},
    {"um valor depois da falha volta a mostrar numeros",
     [](ucPainelConsumo& t, TemporizadoresManuais&) {
         t.SetFail();
         // Values are rounded to whole numbers without zero padding: 1234.6 gives "1235". A new
         // value replaces the dashes but does not clear the failure, so the light stays red.
         t.setConsumo(1234.6);
         t.setDiaConsumo(0);
     },
     {kCaixaInativa, kInativo, kPreto, "1235", "0/D", false, kVermelho, false}},
    {"vista do dia duas vezes fica no dia",
     [](ucPainelConsumo& t, TemporizadoresManuais&) {
         // ChangeView sets the view rather than toggling it; a toggle would be back on the counter
         // after the second call. Clicking is what toggles.
         t.ChangeView(true);
         t.ChangeView(true);
     },
     {kCaixaInativa, kInativo, kPreto, "0000000", "0000000/d", true, 0xC0C0, false}},
    {"inativo",
     [](ucPainelConsumo& t, TemporizadoresManuais& r) {
         t.SetActive();
         t.SetAlarmOn();
         t.SetInactive();
         // Going past the three-second mark shows that nothing pending reactivates the tile or
         // restarts the light, which stays black. The digits keep the alarm's yellow.
         r.avanca(4000);
     },
     {kCaixaInativa, kInativo, kAmarelo, "0000000", "0000000/d", false, kPreto, false}},
};

class TileConsumo : public ::testing::TestWithParam<CasoConsumo> {};

TEST_P(TileConsumo, LookAfterSteps)
{
    const CasoConsumo& c = GetParam();
    // Declared before the tile so that it is destroyed after it: the tile's timers come from this
    // object's factory.
    TemporizadoresManuais relogio;
    ucPainelConsumo t(nullptr, relogio.fabrica());
    c.passos(t, relogio);
    const LookConsumo& e = c.esperado;
    QLabel* consumo = Rotulo(t, "lbConsumo");
    QLabel* dia = Rotulo(t, "lbDiaConsumo");
    // The labels are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(consumo && dia);
    EXPECT_EQ(Fundo(Controle(t, "CxEquip")), CorBGR(e.caixa));
    EXPECT_EQ(Fundo(consumo), CorBGR(e.fundo));
    EXPECT_EQ(Fundo(dia), CorBGR(e.fundo));
    EXPECT_EQ(Digitos(consumo), CorBGR(e.digitos));
    EXPECT_EQ(consumo->text(), e.texto);
    EXPECT_EQ(dia->text(), e.textoDia);
    EXPECT_EQ(dia->isVisibleTo(&t), e.diaVisivel);
    EXPECT_EQ(consumo->isVisibleTo(&t), !e.diaVisivel);
    EXPECT_EQ(Fundo(Controle(t, "shLuz")), CorBGR(e.luz));
    EXPECT_EQ(Controle(t, "shAlarme")->isVisibleTo(&t), e.alarme);
}

INSTANTIATE_TEST_SUITE_P(Paineis, TileConsumo, ::testing::ValuesIn(kCasosConsumo),
                         [](const auto& i) {
                             // Test names may hold only letters, digits and underscores, so "ativo
                             // tres segundos depois" becomes "ativo_tres_segundos_depois". Case
                             // names must still differ after this replacement.
                             std::string n = i.param.nome;
                             // The cast to unsigned char matters because isalnum is undefined for
                             // negative values, which a signed char can hold.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(TileConsumoAnimacao, LightBlinksAndLampSwapsEachSecond)
{
    TemporizadoresManuais r;
    ucPainelConsumo t(nullptr, r.fabrica());
    t.SetActive();
    std::vector<QColor> luz;
    // Four samples, at 500, 1000, 1500 and 2000 ms, stay inside the three seconds before
    // activation, when the light stops blinking.
    for (int i = 0; i < 4; ++i) {
        r.avanca(500);
        luz.push_back(Fundo(Controle(t, "shLuz")));
    }
    EXPECT_EQ(luz, (std::vector<QColor>{CorBGR(kPreto), CorBGR(kAmarelo), CorBGR(kPreto), CorBGR(kAmarelo)}));
    t.SetAlarmOn();
    // The first sample is taken before time moves, so the lamp must be red as soon as the alarm
    // starts; each later second swaps it.
    std::vector<QColor> lampada{Fundo(Controle(t, "shAlarme"))};
    for (int i = 0; i < 3; ++i) {
        r.avanca(1000);
        lampada.push_back(Fundo(Controle(t, "shAlarme")));
    }
    EXPECT_EQ(lampada, (std::vector<QColor>{CorBGR(kVermelho), CorBGR(kAmarelo), CorBGR(kVermelho), CorBGR(kAmarelo)}));
}

TEST(TileConsumoAnimacao, ClickOnDigitsSwitchesView)
{
    ucPainelConsumo t;
    // About 66.7 by 60 pixels, a point on the digits whichever of the two labels is showing.
    const QPointF digitos(1000.0 / 15, 900.0 / 15);
    Clica(t, digitos);
    EXPECT_TRUE(Rotulo(t, "lbDiaConsumo")->isVisibleTo(&t));
    EXPECT_FALSE(Rotulo(t, "lbConsumo")->isVisibleTo(&t));
    Clica(t, digitos);
    EXPECT_TRUE(Rotulo(t, "lbConsumo")->isVisibleTo(&t));
    EXPECT_FALSE(Rotulo(t, "lbDiaConsumo")->isVisibleTo(&t));
}

// ---- digital-input tile ----

struct CasoDigital {
    const char* nome;
    std::function<void(ucPainelDigital&, TemporizadoresManuais&)> passos;
    // Gets the timers too, so a check can let more time pass and see that nothing changes, or ask
    // whether a timer is running.
    std::function<void(const ucPainelDigital&, TemporizadoresManuais&)> verifica;
};

// The channel's activity light over `vezes` steps of half a second.
std::vector<QColor> LuzAoLongo(const ucPainelDigital& t, TemporizadoresManuais& r, int canal, int vezes)
{
    // Time moves before each sample, so the first colour is the one half a second after the call,
    // not the one at the call.
    std::vector<QColor> cores;
    for (int i = 0; i < vezes; ++i) {
        r.avanca(500);
        cores.push_back(Fundo(Controle(t, "shLuz", canal)));
    }
    return cores;
}

const CasoDigital kCasosDigital[] = {
    {"milhares com uma casa",
     [](ucPainelDigital& t, auto&) {
         // 12345 / 1000 = 12.345, shown with one decimal as "12.3".
         t.SetDivisor(2, 1000);
         t.setMedida(2, 12345);
     },
     [](const ucPainelDigital& t, auto&) { EXPECT_EQ(Rotulo(t, "lbConsumo", 2)->text(), "12.3"); }},
    {"divisor um arredonda",
     [](ucPainelDigital& t, auto&) {
         // With no divisor set the value is shown whole, so 12.6 rounds up to "13".
         t.setMedida(2, 12.6);
         t.setDiaMedida(2, 0);
     },
     [](const ucPainelDigital& t, auto&) {
         EXPECT_EQ(Rotulo(t, "lbConsumo", 2)->text(), "13");
         EXPECT_EQ(Rotulo(t, "lbDiaConsumo", 2)->text(), "0/D");
     }},
    {"dia em milhares",
     [](ucPainelDigital& t, auto&) {
         // 2250 / 1000 = 2.25 lies exactly halfway between two one-decimal results, which pins the
         // rounding: it goes up to 2.3.
         t.SetDivisor(1, 1000);
         t.setDiaMedida(1, 2250);
     },
     [](const ucPainelDigital& t, auto&) { EXPECT_EQ(Rotulo(t, "lbDiaConsumo", 1)->text(), "2.3/D"); }},
    {"nome com 18 e 19 caracteres",
     [](ucPainelDigital& t, auto&) {
         // 18 characters is the longest name tried at the normal 8.25 points; one more drops the
         // font to 5.25.
         t.SetDescED(1, QString(18, QLatin1Char('x')));
         t.SetDescED(2, QString(19, QLatin1Char('x')));
     },
     [](const ucPainelDigital& t, auto&) {
         EXPECT_EQ(Rotulo(t, "lblEdDesc", 1)->text(), QString(18, QLatin1Char('x')));
         EXPECT_DOUBLE_EQ(Rotulo(t, "lblEdDesc", 1)->font().pointSizeF(), 8.25);
         EXPECT_DOUBLE_EQ(Rotulo(t, "lblEdDesc", 2)->font().pointSizeF(), 5.25);
     }},
    {"cinco e seis digitos",
     [](ucPainelDigital& t, auto&) {
         t.SetDigits(1, 5);
         t.SetDigits(2, 6);
     },
     [](const ucPainelDigital& t, auto&) {
         EXPECT_DOUBLE_EQ(Rotulo(t, "lbConsumo", 1)->font().pointSizeF(), 30);
         EXPECT_DOUBLE_EQ(Rotulo(t, "lbConsumo", 2)->font().pointSizeF(), 26);
     }},
    // The lamp timer repaints each channel's lamp every second: while one channel is still in
    // alarm, a lamp painted over with the normal colour gets its alarm colour back.
    {"alarme desligado num canal mantem o outro em alarme",
     [](ucPainelDigital& t, TemporizadoresManuais& r) {
         for (int i = 1; i <= 4; ++i) {
             t.SetNormalColor(i, 0x00FF00);
             t.SetAlarmeColor(i, 0x0000FF);
         }
         t.SetAlarmOn(1);
         t.SetAlarmOn(2);
         // Channel 2 is still in alarm, so switching off channel 1 must not stop the lamp timer
         // they share.
         t.SetAlarmOff(1);
         r.avanca(1000);
         EXPECT_EQ(Fundo(Controle(t, "shAlarme", 2)), CorBGR(0x0000FF));
         t.SetNormalColor(2, 0x00FF00);
         EXPECT_EQ(Fundo(Controle(t, "shAlarme", 2)), CorBGR(0x00FF00));
         r.avanca(1000);
     },
     [](const ucPainelDigital& t, auto&) {
         EXPECT_EQ(Fundo(Controle(t, "shAlarme", 2)), CorBGR(0x0000FF));
         EXPECT_EQ(Fundo(Controle(t, "shAlarme", 1)), CorBGR(0x00FF00));
     }},
    {"ultimo alarme desligado para a lampada",
     [](ucPainelDigital& t, auto&) {
         t.SetNormalColor(3, 0x00FF00);
         t.SetAlarmeColor(3, 0x0000FF);
         t.SetAlarmOn(3);
         t.SetAlarmOff(3);
     },
     [](const ucPainelDigital& t, TemporizadoresManuais& r) {
         // The timer is identified by its interval in milliseconds. Channel 3 was the only one in
         // alarm, so clearing it has to stop the timer.
         EXPECT_FALSE(r.ligado(1000)) << "the lamp timer still runs";
         for (int i = 0; i < 3; ++i) {
             r.avanca(1000);
             EXPECT_EQ(Fundo(Controle(t, "shAlarme", 3)), CorBGR(0x00FF00)) << i;
         }
         EXPECT_EQ(Digitos(Rotulo(t, "lbConsumo", 3)), CorBGR(kPreto));
         // lblK stays red while the digits return to black.
         EXPECT_EQ(Digitos(Rotulo(t, "lblK", 3)), CorBGR(kVermelho));
     }},
    {"ativo tres segundos depois, canal em alarme fica inativo",
     [](ucPainelDigital& t, TemporizadoresManuais& r) {
         // With the alarm raised before SetActive, activation still completes for the box and for
         // channel 1; channel 4 alone keeps the inactive background. On the consumption tile, an
         // alarm raised during the wait cancels activation.
         t.SetAlarmOn(4);
         t.SetActive();
         r.avanca(3000);
     },
     [](const ucPainelDigital& t, TemporizadoresManuais& r) {
         EXPECT_EQ(Fundo(Controle(t, "CxEquip")), CorBGR(kCaixaAtiva));
         EXPECT_EQ(Fundo(Rotulo(t, "lbConsumo", 1)), CorBGR(kAtivo));
         EXPECT_EQ(Fundo(Rotulo(t, "lbConsumo", 4)), CorBGR(kInativo));
         EXPECT_EQ(Fundo(Controle(t, "shLuz", 1)), CorBGR(kPreto));
         // The light no longer blinks: it stays black.
         EXPECT_EQ(LuzAoLongo(t, r, 1, 4), std::vector<QColor>(4, CorBGR(kPreto)));
     }},
    {"falha e depois um valor num canal",
     [](ucPainelDigital& t, auto&) {
         t.SetFail();
         // A value clears the error text of its own channel only; channels 2 to 4 keep "- Err -".
         t.setMedida(1, 12);
     },
     [](const ucPainelDigital& t, auto&) {
         EXPECT_EQ(Rotulo(t, "lbConsumo", 1)->text(), "12");
         for (int i = 2; i <= 4; ++i)
             EXPECT_EQ(Rotulo(t, "lbConsumo", i)->text(), "- Err -") << i;
         EXPECT_EQ(Fundo(Controle(t, "shLuz", 2)), CorBGR(kVermelho));
         EXPECT_FALSE(Visivel(t, "shAlarme", 2));
         EXPECT_EQ(Fundo(Controle(t, "CxEquip")), CorBGR(kCaixaInativa));
     }},
    {"vista do dia deixa escondidos os canais escondidos e desligados",
     [](ucPainelDigital& t, auto&) {
         t.SetK(1, true);
         // Channel 3 is hidden and channel 4 disabled, two different states: a hidden channel
         // shows neither label in either view, while a disabled one has its text emptied and its
         // lamp hidden.
         t.SetPortaView(3, false);
         t.SetPortaEnabled(4, false);
         t.ChangeView(true);
     },
     [](const ucPainelDigital& t, auto&) {
         EXPECT_TRUE(Visivel(t, "lbDiaConsumo", 1));
         // The day view hides the k even where SetK turned it on; returning to the values must
         // bring it back.
         EXPECT_FALSE(Visivel(t, "lblK", 1));
         EXPECT_FALSE(Visivel(t, "lbDiaConsumo", 3));
         EXPECT_FALSE(Visivel(t, "lbConsumo", 3));
         EXPECT_TRUE(Rotulo(t, "lbConsumo", 4)->text().isEmpty());
         EXPECT_FALSE(Visivel(t, "shAlarme", 4));
     }},
    {"de volta aos valores o k reaparece",
     [](ucPainelDigital& t, auto&) {
         t.SetK(1, true);
         t.ChangeView(true);
         t.ChangeView(false);
     },
     [](const ucPainelDigital& t, auto&) {
         EXPECT_TRUE(Visivel(t, "lbConsumo", 1));
         EXPECT_FALSE(Visivel(t, "lbDiaConsumo", 1));
         EXPECT_TRUE(Visivel(t, "lblK", 1));
     }},
    {"canal mostrado de novo na vista do dia mostra o dia",
     [](ucPainelDigital& t, auto&) {
         // The view changes while channel 2 is hidden, so showing it again has to follow the
         // current view, not the one in force when it was hidden.
         t.SetPortaView(2, false);
         t.ChangeView(true);
         t.SetPortaView(2, true);
     },
     [](const ucPainelDigital& t, auto&) {
         EXPECT_TRUE(Visivel(t, "lbDiaConsumo", 2));
         EXPECT_FALSE(Visivel(t, "lbConsumo", 2));
     }},
};

class TileDigital : public ::testing::TestWithParam<CasoDigital> {};

TEST_P(TileDigital, LookAfterSteps)
{
    TemporizadoresManuais relogio;
    ucPainelDigital t(nullptr, relogio.fabrica());
    GetParam().passos(t, relogio);
    // Runs on the same timers, so time continues from where the steps left it.
    GetParam().verifica(t, relogio);
}

INSTANTIATE_TEST_SUITE_P(Paineis, TileDigital, ::testing::ValuesIn(kCasosDigital),
                         [](const auto& i) {
                             std::string n = i.param.nome;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(TileDigitalAnimacao, ClickOnAnyChannelSwitchesAll)
{
    ucPainelDigital t;
    // 160 by about 126.7 pixels; one channel's click must switch all four.
    Clica(t, QPointF(2400.0 / 15, 1900.0 / 15));  // channel 4's digits
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(Visivel(t, "lbDiaConsumo", i)) << i;
    Clica(t, QPointF(100.0 / 15, 400.0 / 15));  // channel 1's day value
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(Visivel(t, "lbConsumo", i)) << i;
}

// ---- captions ----

// Both tiles label the device "model - serial" over its location; the unit goes on its
// label (on the digital tile, the channel's own).
TEST(Paineis, TilesCaptionTheDevice)
{
    ucPainelConsumo c;
    ucPainelDigital d;
    c.SetDescription(QStringLiteral("KM4300T"), QStringLiteral("100001"), QStringLiteral("Casa de bombas"));
    d.SetDescription(QStringLiteral("KM4800T"), QStringLiteral("100002"), QStringLiteral("Subestação 2"));
    c.SetGrandeza(QStringLiteral("MWh"));
    d.SetGrandeza(3, QStringLiteral("m3/h"));
    EXPECT_EQ(Rotulo(c, "lbEquip")->text(), QStringLiteral("KM4300T - 100001"));
    EXPECT_EQ(Rotulo(c, "lbLocaliza")->text(), QStringLiteral("Casa de bombas"));
    EXPECT_EQ(Rotulo(c, "lbKw")->text(), QStringLiteral("MWh"));
    EXPECT_EQ(Rotulo(d, "lbEquip")->text(), QStringLiteral("KM4800T - 100002"));
    EXPECT_EQ(Rotulo(d, "lbLocaliza")->text(), QStringLiteral("Subestação 2"));
    EXPECT_EQ(Rotulo(d, "lbKw", 3)->text(), QStringLiteral("m3/h"));
    // Channel 1 was given no unit, so it keeps the default: setting channel 3 must not spill over.
    EXPECT_EQ(Rotulo(d, "lbKw", 1)->text(), QStringLiteral("kWh"));
}

// ---- painting ----

int PixelsDaCor(const QImage& img, QColor cor)
{
    // Only exact matches count, so edge pixels blended by antialiasing are left out. The
    // comparison binds tighter than +=, adding 1 for each match.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += QColor(img.pixel(x, y)) == cor;
    return n;
}

TEST(SeteSegmentos, DrawsTheDigitsItIsGiven)
{
    auto desenha = [](const QString& texto) {
        QImage img(120, 40, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        DesenhaSeteSegmentos(p, QRectF(0, 0, 120, 40), texto, 30, CorBGR(0x0000FF));
        return PixelsDaCor(img, QColor(255, 0, 0));
    };
    EXPECT_EQ(desenha(QStringLiteral("   ")), 0);
    const int um = desenha(QStringLiteral("1"));
    const int oito = desenha(QStringLiteral("8"));
    EXPECT_GT(um, 0);
    // A 1 lights two segments and an 8 all seven, so about 3.5 times the pixels; asking for more
    // than double leaves room for segments of unequal size.
    EXPECT_GT(oito, 2 * um);
    EXPECT_GT(desenha(QStringLiteral("88")), oito);
}

TEST(SeteSegmentos, TextWiderThanTheAreaStaysInside)
{
    QImage img(160, 40, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    // The area spans x from 40 to 120 in an image 160 wide, leaving 40 black pixels on each side
    // where an overflow would show.
    const QRectF area(40, 0, 80, 40);
    DesenhaSeteSegmentos(p, area, QStringLiteral("- Err -"), 30, CorBGR(0x0000FF));
    p.end();
    // Any red at all counts here, faint blended edges included. Pixels are judged by their centre,
    // so column 39 (39.5) and column 120 (120.5) are both outside.
    int dentro = 0, fora = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)).red() > 0)
                (area.contains(QPointF(x + 0.5, y + 0.5)) ? dentro : fora) += 1;
    // Without this, a function that drew nothing would pass the check on the outside.
    EXPECT_GT(dentro, 0);
    EXPECT_EQ(fora, 0);
}

TEST(Paineis, TilesPaintTheirBoxColour)
{
    ucPainelConsumo c;
    ucPainelDigital d;
    // Both calls lead to the inactive box colour, 0x808080, so one expectation serves both tiles.
    c.SetFail();
    d.SetInactive();
    for (QWidget* w : {static_cast<QWidget*>(&c), static_cast<QWidget*>(&d)}) {
        // grab() renders the widget without showing it, so this checks real painting where the
        // other tests read palettes.
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull());
        // Two pixels in from the bottom right corner, the sample falls on the box background
        // rather than on a label.
        EXPECT_EQ(QColor(img.pixel(img.width() - 2, img.height() - 2)), QColor(0x80, 0x80, 0x80));
    }
}

} // namespace
