/*
 * Turns flight and guidance state into what the DSKY shows, and draws it. Each tick
 * UpdateDSKYDisplay fills the three six-character registers from the current verb and noun. Then
 * either an extended routine or the current program's monitor reads the PRO and ENTER requests. It
 * steps the verb, noun, flashes, lamps and activity level through that program's sequence, and
 * sometimes starts an engine. Registers are strings of glyph letters (p, m, b, a and digits) that
 * GlyphIndex maps to textures D0 to D13. DrawDSKY and DrawDSKYLights later read those strings and
 * flags, with FlashPhase, and paint them onto the canvas.
 */
#include "program/cockpit/dsky_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include "program/cockpit/cockpit_state.h"
#include "program/cockpit/dsky_keys.h"
#include "program/cockpit/dsky_programs.h"
#include "program/cockpit/screen_messages.h"
#include "program/flight/docking.h"
#include "program/flight/flight_loop_state.h"
#include "program/flight/flight_maths.h"
#include "program/flight/flight_state.h"
#include "program/flight/main_display.h"
#include "program/missions/missions_state.h"
#include "program/scene/scene_state.h"

namespace {

// Digits5 clamps every magnitude to this before rounding, so a field never grows past five digits:
// 123456 shows as 99999.
constexpr double LargestRegister = 99999.0;
// Six blank glyphs: a register with every cell dark.
constexpr const char* Blank = "bbbbbb";
// Glyph 13 followed by five blanks; each register shows this while the display is held or a
// program start is pending.
constexpr const char* Pending = "abbbbb";

// Stored display values whose signs nouns 92 and 94 reuse.
float StoredR1Value = 0.0f;
float StoredR2Value = 0.0f;
float StoredR3Value = 0.0f;

// Replaces all three registers at once; callers that change only one register write DSKYRegister
// directly.
void SetRegisters(const std::string& r1, const std::string& r2, const std::string& r3) {
  DSKYRegister = {r1, r2, r3};
}

// FormatSignedValue shows the degrees in hundredths, so 45.5 degrees reads p04550.
std::string Angle(float radians) { return FormatSignedValue(RadToDeg360(radians)); }

// Sign letter, the two minute digits, a blank and the two second digits of the countdown.
std::string TimeToIgnitionRegister() {
  const TimeRecord& t = TimeToIgnition;
  return t.Sign + t.MinutesTens + t.MinutesOnes + "b" + t.SecondsTens + t.SecondsOnes;
}

// Whole seconds still to go to ignition; negative once it has passed.
int32_t SecondsToIgnition() {
  // The sign comes from Negative alone, not from TotalSeconds: with Negative set, TotalSeconds 12
  // or -12 both give 12, and with it clear they give -12.
  const int32_t seconds = std::abs(TimeToIgnition.TotalSeconds);
  return TimeToIgnition.Negative ? seconds : -seconds;
}

// The countdown as the ascent displays show it: always with a minus sign.
std::string CountdownRegister() { return "m" + TimeToIgnitionRegister().substr(1); }

// Scaling by ten before Digits5 rounds keeps one decimal: 25.04 becomes p00250.
std::string Tenths(double x) { return SignLetter(x) + Digits5(x * 10.0); }

// Whole units only: 12.6 rounds to p00013 and -0.4 to p00000 with an m sign.
std::string Signed5(double x) { return SignLetter(x) + Digits5(x); }

// Keeps the value in `stored` so that noun 92 can later take its sign, and returns the register
// text.
std::string Stored(float& stored, double value) {
  stored = static_cast<float>(value);
  return Signed5(value);
}

// Fills R1 with the sign, two zeros and three hour digits, R2 with minutes, and R3 with seconds
// followed by tenths and hundredths.
void ShowClock(const TimeRecord& clock) {
  SetRegisters(clock.Sign + "00" + clock.HoursHundreds + clock.HoursTens + clock.HoursOnes,
               "p000" + clock.MinutesTens + clock.MinutesOnes,
               "p0" + clock.SecondsTens + clock.SecondsOnes + clock.Tenths + clock.Hundredths);
}

void Show(const char* verb, const char* noun);

// Nouns not listed here leave the registers as they were. Nouns 74, 60 and 69 also change the
// verb, flashes or lamps, not just the registers.
void FormatVerb06(const std::string& noun) {
  if (noun == "18") {
    SetRegisters(Angle(ManeuverTargets.x), Angle(ManeuverTargets.y), Angle(ManeuverTargets.z));
  } else if (noun == "20") {
    // The attitude angles go to R1, R2 and R3 in the order 2, 0, 1.
    SetRegisters(Angle(DisplayAttitudeAngles[2]), Angle(DisplayAttitudeAngles[0]),
                 Angle(DisplayAttitudeAngles[1]));
  } else if (noun == "22") {
    SetRegisters(Angle(AttitudeEntryAngles[0]), Angle(AttitudeEntryAngles[1]),
                 Angle(AttitudeEntryAngles[2]));
  } else if (noun == "33") {
    const TimeRecord& i = IgnitionTime;
    const TimeRecord& c = MissionClock;
    // Hours, minutes and seconds come from the ignition time, but tenths and hundredths come from
    // the mission clock.
    SetRegisters(i.Sign + "00" + i.HoursHundreds + i.HoursTens + i.HoursOnes,
                 "p000" + i.MinutesTens + i.MinutesOnes,
                 "p0" + i.SecondsTens + i.SecondsOnes + c.Tenths + c.Hundredths);
  } else if (noun == "40") {
    SetRegisters(TimeToIgnitionRegister(), FormatSignedValue(BurnVelocity[0]),
                 FormatSignedValue(LMVelocity.x));
  } else if (noun == "42") {
    // The first two registers are fixed at p00000; only R3 carries the burn velocity.
    SetRegisters(FormatSignedValue(0.0), FormatSignedValue(0.0),
                 FormatSignedValue(BurnVelocity[0]));
  } else if (noun == "43") {
    SetRegisters("p00340", "p03367", "p10234");
  } else if (noun == "45") {
    SetRegisters("p00000", TimeToIgnitionRegister(), Angle(DisplayAttitudeAngles[1]));
  } else if (noun == "49" || noun == "78") {
    // Nouns 49 and 78 show the range in tenths of a nautical mile to one decimal: 13,200 ft
    // is 25.0, which the five digits show without the point as 00250.
    const std::string range = Tenths(DockRangeFeet * 10.0 / 5280.0);
    const double rate = DockRangeRateFeet();
    if (noun == "49") {
      // Noun 49 scales the rate by ten twice and noun 78 only once. A rate of 1.5 reads p00150
      // under 49 and p00015 under 78.
      SetRegisters(range, Tenths(rate * 10.0), "bbbbb4");
    } else {
      SetRegisters(range, SignLetter(rate) + Digits5(rate * 10.0), "b0bb00");
    }
  } else if (noun == "64") {
    // R1 is glyph a, the two LPD time digits, a blank, then the last two of the five angle digits:
    // an angle of 42 gives 00042, which shows as 42.
    SetRegisters("a" + LPDTimeTens + LPDTimeOnes + "b" + Digits5(LPDAngle).substr(3),
                 Stored(StoredR2Value, LMVelocity.y * 10.0),
                 Stored(StoredR3Value, AltitudeAboveGround));
  } else if (noun == "72") {
    // While the verb is not flashing, both line-of-sight registers are blank.
    const auto lineOfSight = [](float milliradians) {
      return VerbFlash ? FormatSignedValue(milliradians) : std::string(Blank);
    };
    SetRegisters(lineOfSight(DockLateralAngleRate), lineOfSight(DockClosingAngleRate), Blank);
  } else if (noun == "74") {
    // From 30 to 35 s inclusive only R1 is blanked, and R2 and R3 keep their last text. Outside
    // that span, R1 shows the minus-signed countdown.
    const int32_t seconds = SecondsToIgnition();
    if (seconds >= 30 && seconds <= 35) {
      DSKYRegister[0] = Blank;
    } else {
      SetRegisters(CountdownRegister(), "p00100", "p05450");
    }
    // Only once the verb has stopped flashing. Because this sets VerbFlash, the switch to V99
    // happens once and not on every later tick.
    if (seconds <= 5 && !VerbFlash) {
      DSKYVerb = "99";
      VerbFlash = true;
      NounFlash = true;
    }
  } else if (noun == "60") {
    SetRegisters(Stored(StoredR1Value, HorizontalVelocityForward),
                 Stored(StoredR2Value, LMVelocity.y * 10.0),
                 Stored(StoredR3Value, AltitudeAboveGround));
    // A flashing verb keeps the noun flashing too; otherwise the noun goes steady.
    if (!VerbFlash) NounFlash = false;
  } else if (noun == "36" || noun == "65") {
    // The clock strings stay as the last verb built them.
  } else if (noun == "69") {
    SetRegisters("b00000", "b00000", "b00000");
    // Noun 69 also lights the ALT and VEL lamps on each tick it is formatted.
    LampAlt = true;
    LampVel = true;
  } else if (noun == "81") {
    SetRegisters(FormatSignedValue(BurnVelocity[0]), FormatSignedValue(BurnVelocity[1]),
                 FormatSignedValue(BurnVelocity[2]));
  } else if (noun == "85") {
    SetRegisters(Noun71Text, Noun85Text[0], Noun85Text[1]);
  } else if (noun == "94") {
    // The registers store what they show, so that each sign is its own value's, not the one a
    // descent display left: a climb reads positive.
    SetRegisters(Stored(StoredR1Value, LMVelocity.x * 10.0),
                 Stored(StoredR2Value, LMVelocity.y * 10.0),
                 Stored(StoredR3Value, AltitudeAboveGround));
  }
}

// Nouns 18, 20, 22 and 85 read the same as under verb 06. The ones below differ, and nouns not
// listed leave the registers unchanged.
void FormatVerb16(const std::string& noun) {
  if (noun == "18" || noun == "20" || noun == "22" || noun == "85") {
    FormatVerb06(noun);
  } else if (noun == "40") {
    // The third register's quantity is computed by nothing: it stands at zero.
    SetRegisters(TimeToIgnitionRegister(), FormatSignedValue(BurnVelocity[0]),
                 FormatSignedValue(0.0));
  } else if (noun == "36" || noun == "65") {
    // Under verb 16 nouns 36 and 65 follow the mission clock live, while verb 06 leaves them
    // frozen.
    ShowClock(MissionClock);
  } else if (noun == "78") {
    FormatVerb06("78");
    // Builds the noun 78 display, then replaces only R3.
    DSKYRegister[2] = "00bb00";
  } else if (noun == "92") {
    VerbFlash = true;
    NounFlash = true;
    // R1 takes its sign from the last value noun 60 or 94 stored, with digits from ThrustAverage
    // in hundredths: 0.456 gives 00046. Both flashes are relit each tick.
    SetRegisters(SignLetter(StoredR1Value) + Digits5(ThrustAverage * 100.0),
                 Stored(StoredR2Value, LMVelocity.y * 10.0),
                 Stored(StoredR3Value, AltitudeAboveGround));
  }
}

// Restores the display after a finished load or KEY REL.
void RestoreOnRequest() {
  if (KeyReleaseRequest) RestoreDSKYState();
}

// Sets verb and noun, lights both flashes and makes it the restore point.
void Show(const char* verb, const char* noun) {
  DSKYVerb = verb;
  DSKYNoun = noun;
  VerbFlash = true;
  NounFlash = true;
  SaveDSKYState();
}

// Marks the display as accepted (steady) and saves it, so KEY REL comes back to this steady
// display.
void FlashesOffAndSave() {
  VerbFlash = false;
  NounFlash = false;
  SaveDSKYState();
}

// Reads and clears the PRO request in one step, so the first check that takes it consumes it.
// Since && short-circuits, a TakeProceed placed after other conditions consumes PRO only when they
// hold.
bool TakeProceed() { return std::exchange(ProceedRequest, false); }

void MonitorGeneric() { RestoreOnRequest(); }

// P63's display holds its registers at "a00000"; another verb and noun, a program alarm among
// them, keep the registers they were given. The crew calls P64 up by V37 (the P63 help says how).
void MonitorP63() {
  RestoreOnRequest();
  // P63 keeps ALT and VEL lit on every tick it runs.
  LampAlt = true;
  LampVel = true;
  if (DSKYVerb == "06" && DSKYNoun == "69") SetRegisters("a00000", "a00000", "a00000");
}

// P64 and P66: PRO accepts the display of `noun`.
void MonitorLanding(const char* noun) {
  RestoreOnRequest();
  // PRO is dropped on every tick, accepted or not, so a press made on another noun never carries
  // over to the wanted one.
  if (ProceedRequest && DSKYNoun == noun) FlashesOffAndSave();
  ProceedRequest = false;
}

void MonitorP68() {
  MonitorLanding("43");
  // With minimum impulse on while noun 43 shows, the registers are blanked and V37 N00 is shown
  // flashing. That leaves noun 43, so this fires once.
  if (DSKYNoun == "43" && MinimumImpulseMode) {
    DSKYRegister = {Blank, Blank, Blank};
    Show("37", "00");
  }
}

// Flies to the manoeuvre targets; `pitchSign` -1 turns the pitch target round.
void StartManeuver(float pitchSign) {
  // The same targets serve P41 with sign 1 and R60 and P40 with sign -1; only pitch changes.
  PitchAxis.TargetAngle = pitchSign * ManeuverTargets.y;
  RollAxis.TargetAngle = ManeuverTargets.x;
  YawAxis.TargetAngle = ManeuverTargets.z;
  ManeuverActive = true;
}

void MonitorP41() {
  RestoreOnRequest();
  // TakeProceed comes first, so PRO is consumed even when the verb is not 50. On V50 it starts the
  // manoeuvre and shows V16 with the same noun, steady.
  if (TakeProceed() && DSKYVerb == "50") {
    StartManeuver(1.0f);
    DSKYVerb = "16";
    FlashesOffAndSave();
  }
}

void MonitorR60() {
  RestoreOnRequest();
  if (TakeProceed() && DSKYVerb == "50") {
    // As in P41, but the pitch target is reversed.
    StartManeuver(-1.0f);
    DSKYVerb = "16";
    FlashesOffAndSave();
  }
  if (ManeuverActive) IsAttitudeReached(1.0f, 0.4f);
}

void MonitorR62() {
  // Accepted only while noun 22 is flashing. It stops any manoeuvre, shows V16 N22 flashing and
  // hands over to R60. Unlike the other monitors, it does not restore on KEY REL.
  if (TakeProceed() && DSKYNoun == "22" && VerbFlash) {
    ManeuverActive = false;
    Show("16", "22");
    StartR60();
  }
}

void MonitorP30() {
  RestoreOnRequest();
  if (!TakeProceed()) return;
  // One PRO runs every later step in the same tick: from noun 33 it ends the program.
  if (DSKYNoun == "33") Show("06", "81");
  if (DSKYNoun == "81") Show("06", "42");
  if (DSKYNoun == "42") Show("16", "45");
  if (DSKYNoun == "45") TerminateProgram();
}

void MonitorP51() {
  RestoreOnRequest();
  // ENTER on V50 releases the hold, sets the alignment flag, lights NO ATT and shows V41 N22
  // steady. ENTER is consumed only here.
  if (EnterRequest && DSKYVerb == "50") {
    EnterRequest = false;
    DisplayHold = false;
    PlatformAlignmentFlag = true;
    LampNoAtt = true;
    DSKYVerb = "41";
    DSKYNoun = "22";
    VerbFlash = false;
    NounFlash = false;
  }
  if (!TakeProceed()) return;
  // Each check sees the display the one above left, so a single PRO from V41 or V50 runs through
  // V01 N71 and V06 N87 to V54 N71 within one tick.
  if (DSKYVerb == "41" || DSKYVerb == "50") Show("01", "71");
  if (DSKYNoun == "71" && DSKYVerb == "01") Show("06", "87");
  if (DSKYNoun == "87" && DSKYVerb == "06") Show("54", "71");
}

void ShowExtendedDisplay() {
  // The lamp test overwrites whatever FormatVerbNounDisplay put in the registers earlier in the
  // same tick.
  if (ExtendedRoutine == LampTestRoutine) {
    DSKYRegister = {"888888", "888888", "888888"};
    DSKYVerb = "88";
    DSKYNoun = "88";
  } else if (ExtendedRoutine == R60) {
    MonitorR60();
  } else if (ExtendedRoutine == R62) {
    MonitorR62();
  }
}

// How long the checklist message stays up, passed to ShowMessage.
constexpr int32_t ChecklistMs = 3000;

// Refuses to go on with the PGNS switch off automatic: both flashes light and the crew is told.
bool PGNSInAuto() {
  if (PGNSSwitch.SwitchPosition == PGNSAuto) return true;
  ShowMessage("Checklist Item: PGNS must be in Auto", ChecklistMs, RedBox, WhiteText);
  VerbFlash = true;
  NounFlash = true;
  return false;
}

// An empty service is skipped, so starting an engine does nothing when no neighbour is attached.
void Call(const std::function<void()>& service) {
  if (service) service();
}

void MonitorP12() {
  const int32_t seconds = SecondsToIgnition();
  if (DSKYVerb == "06" && DSKYNoun == "33") {
    // Cleared while noun 33 shows, so that a later pass through the countdown can fire the engine
    // again.
    AscentIgnited = false;
    if (TakeProceed()) Show("06", "76");
  }
  if (DSKYVerb == "06" && DSKYNoun == "76" && TakeProceed()) {
    DSKYNoun = "25";
    DSKYVerb = "50";
    VerbFlash = true;
    SaveDSKYState();
  }
  // Reads ProceedRequest without consuming it, and clears it afterwards whether or not the PGNS
  // switch was in Auto.
  if (DSKYVerb == "50" && DSKYNoun == "25" && ProceedRequest) {
    if (PGNSInAuto()) {
      DSKYNoun = "74";
      DSKYVerb = "06";
      FlashesOffAndSave();
    }
    ProceedRequest = false;
  }
  if (DSKYVerb == "06" && DSKYNoun == "74") {
    // Activity runs at 90 from 30 to 35 s inclusive and at 50 otherwise.
    CompActyPercent = seconds >= 30 && seconds <= 35 ? 90 : 50;
    if (seconds <= 5 && !VerbFlash) {
      CompActyPercent = 5;
      DSKYVerb = "99";
      VerbFlash = true;
      NounFlash = true;
    }
    ProceedRequest = false;
  }
  // Under V99 nothing clears PRO until ignition, so a PRO stays pending. Until one arrives, the
  // registers are blank and activity is off.
  if (DSKYVerb == "99" && DSKYNoun == "74") {
    if (!ProceedRequest) {
      DSKYRegister = {Blank, Blank, Blank};
      CompActyPercent = 0;
      return;
    }
    CompActyPercent = 50;
    SetRegisters(CountdownRegister(), "p00100", "p05450");
    // Fires only from 4 s down to 0 s: at 3 s it ignites, at 5 s the countdown just shows, and
    // once it goes below 0 s it never fires.
    if (seconds <= 4 && seconds >= 0 && !AscentIgnited) {
      CompActyPercent = 80;
      AscentIgnited = true;
      Call(DSKYNeighbours.StartAscentEngine);
      DSKYNoun = "94";
      DSKYVerb = "06";
      VerbFlash = false;
      NounFlash = false;
      ProceedRequest = false;
    }
  }
}

void MonitorP40() {
  const int32_t seconds = SecondsToIgnition();
  RestoreOnRequest();
  // ENTER is consumed even when the PGNS check fails and the display stays at V50 N25.
  if (DSKYVerb == "50" && EnterRequest && DSKYNoun == "25") {
    EnterRequest = false;
    if (PGNSInAuto()) {
      DisplayHold = false;
      DSKYVerb = "06";
      DSKYNoun = "40";
      VerbFlash = false;
      NounFlash = false;
    }
  }
  // Raises the throttle by 0.1 per tick up to 1 whenever the engine is not off, whatever the
  // display: 0.85 goes to 0.95, then 1.0.
  if (!EngineOff) ThrottleCommand = std::min(ThrottleCommand + 0.1f, 1.0f);
  if (DSKYVerb == "06" && DSKYNoun == "18" && AttitudeReachedFlags[1]) {
    DSKYVerb = "50";
    DSKYNoun = "25";
    FlashesOffAndSave();
  }
  // Any PRO is consumed here. On V50 N18 it starts the reversed-pitch manoeuvre. On V99 N40 it
  // starts the descent engine only from -4 s up to 4 s, then shows V16 N40 flashing.
  if (TakeProceed()) {
    if (DSKYVerb == "50" && DSKYNoun == "18") {
      StartManeuver(-1.0f);
      DSKYVerb = "06";
      FlashesOffAndSave();
    } else if (DSKYVerb == "99" && DSKYNoun == "40") {
      CompActyPercent = 50;
      if (seconds >= -4 && seconds < 5) {
        CompActyPercent = 80;
        Call(DSKYNeighbours.StartDescentEngine);
        DSKYNoun = "40";
        DSKYVerb = "16";
        VerbFlash = true;
        NounFlash = true;
      }
    }
  }
  if (DSKYVerb == "06" && DSKYNoun == "40") {
    // Registers are blank from 31 to 34 s inclusive, with activity at 90 there and at 50
    // otherwise.
    const bool blanked = seconds >= 31 && seconds <= 34;
    CompActyPercent = blanked ? 90 : 50;
    if (blanked) DSKYRegister = {Blank, Blank, Blank};
    if (seconds <= 5 && !VerbFlash) {
      CompActyPercent = 5;
      DSKYVerb = "99";
      VerbFlash = true;
      NounFlash = true;
    }
  }
  // The jets settle the propellant for the burn from 8 s before ignition, and stop 4 s after it
  // when the pilot has not started the engine, which would settle it by itself; they stop as
  // well when the countdown's display is left.
  UllageTranslation =
      DSKYNoun == "40" && (DSKYVerb == "06" || DSKYVerb == "99") && seconds >= -4 && seconds < 8;
  // FormatVerbNounDisplay returns early on verb 99, so the countdown registers are refreshed here
  // instead.
  if (DSKYVerb == "99" && DSKYNoun == "40") {
    SetRegisters(TimeToIgnitionRegister(), FormatSignedValue(BurnVelocity[0]),
                 FormatSignedValue(LMVelocity.x));
  }
}

// Programs not listed only get the KEY REL restore.
void RunProgramMonitor() {
  // Only the burn's countdown holds the ullage jets on: leaving P40 within it stops them.
  if (CurrentProgram != P40) UllageTranslation = false;
  switch (CurrentProgram) {
    case P12:
      MonitorP12();
      break;
    case P40:
      MonitorP40();
      break;
    case P41:
      MonitorP41();
      break;
    case P30:
      MonitorP30();
      break;
    case P51:
      MonitorP51();
      break;
    case P63:
      MonitorP63();
      break;
    case P64:
      MonitorLanding("64");
      break;
    case P66:
      MonitorLanding("60");
      break;
    case P68:
      MonitorP68();
      break;
    default:
      MonitorGeneric();
      break;
  }
}

}  // namespace

// Zero and negative zero both read p; NaN fails the comparison and reads m.
std::string SignLetter(double x) { return x >= 0.0 ? "p" : "m"; }

std::string Digits5(double x) {
  const long digits = std::lround(std::min(std::fabs(x), LargestRegister));
  std::string text = std::to_string(digits);
  return std::string(5 - text.size(), '0') + text;
}

// Shows hundredths: 1.234 becomes 123.4, which rounds to p00123.
std::string FormatSignedValue(double x) { return SignLetter(x) + Digits5(x * 100.0); }

// Digits map to 0 to 9 and the letters m, p, b and a map to 10 to 13. Anything else, including an
// empty string, maps to 0 and so draws as the digit 0.
int GlyphIndex(const std::string& character) {
  if (character == "m") return 10;
  if (character == "p") return 11;
  if (character == "b") return 12;
  if (character == "a") return 13;
  if (character.size() == 1 && character[0] >= '0' && character[0] <= '9') {
    return character[0] - '0';
  }
  return 0;
}

void FormatVerbNounDisplay() {
  // Copies are taken because noun 74 can change DSKYVerb partway through; the check at the end
  // still sees the verb this tick began with.
  const std::string verb = DSKYVerb;
  const std::string noun = DSKYNoun;
  if (verb == "99") return;
  if (verb == "01" && noun == "71") {
    SetRegisters(Noun71Text, "p00000", "p00000");
  } else if (verb == "50" && noun == "18") {
    FormatVerb06("18");
  } else if (verb == "50" && noun == "25") {
    // P12 and P40 show p00203 in R1; every other program shows p00015.
    SetRegisters(CurrentProgram == P12 || CurrentProgram == P40 ? "p00203" : "p00015", Blank,
                 Blank);
  } else if ((verb == "41" || verb == "42") && noun == "22") {
    FormatVerb06("22");
  } else if (verb == "06") {
    FormatVerb06(noun);
  } else if (verb == "16") {
    FormatVerb16(noun);
  }
  // Verb 00 matches none of the branches above, so this is the only step that touches the
  // registers for V00 N00.
  if (verb == "00" && noun == "00") DSKYRegister = {Blank, Blank, Blank};
}

void UpdateDSKYDisplay() {
  MainDisplayForm& display = *Main_Display;
  if (DisplayHold) {
    // While held, the registers show pending only if the reset control is enabled; otherwise they
    // stay frozen and no monitor runs.
    if (display.DSKYReset.Enabled()) DSKYRegister = {Pending, Pending, Pending};
    return;
  }
  if (display.DSKYStartProgram.Enabled()) {
    DSKYRegister = {Pending, Pending, Pending};
    return;
  }
  FormatVerbNounDisplay();
  // An extended routine replaces the program monitor for this tick.
  if (ExtendedRoutine != NoRoutine) {
    ShowExtendedDisplay();
    return;
  }
  if (CurrentProgram != P00 && CurrentProgram != P20 && CurrentProgram != P65 &&
      CurrentProgram != P70 && CurrentProgram != P71 && (VerbEntryActive || NounEntryActive)) {
    // KEY REL lights during a verb or noun entry outside the listed programs; nothing here turns
    // it off.
    LampKeyRel = true;
  }
  // The monitor runs after formatting, so a verb or noun it changes shows in the registers on the
  // next tick, unless it sets them itself.
  RunProgramMonitor();
}

void ClearDSKYLights() { SetAllLamps(false); }

namespace {

// Register cells are 17 px wide from x 12, so six cells span 12 to 114. Each row is 28 px tall
// from its listed top.
constexpr int32_t CellWidth = 17;
constexpr int32_t CellHeight = 28;
constexpr int32_t RegisterLeft = 12;
constexpr int32_t RegisterTop[3] = {122, 170, 215};

void DrawGlyph(DSKYCanvas& canvas, int glyph, int32_t left, int32_t top, int32_t right,
               int32_t bottom) {
  // The texture name is D plus the index: glyph 12 draws D12.
  canvas.DrawTexture("D" + std::to_string(glyph), left, top, right, bottom);
}

std::string CharAt(const std::string& text, size_t i) {
  // Past the end it returns an empty string, which GlyphIndex draws as 0.
  return i < text.size() ? text.substr(i, 1) : std::string();
}

// Two digits of a two-character field; a flashing field is blank in the dark phase.
void DrawPair(DSKYCanvas& canvas, const std::string& field, bool flashing, int32_t left,
              int32_t top, int32_t bottom) {
  for (size_t i = 0; i < 2; ++i) {
    // A flashing field shows blank glyphs during the dark flash phase and its own characters
    // otherwise.
    const int glyph = flashing && FlashPhase ? GlyphIndex("b") : GlyphIndex(CharAt(field, i));
    const int32_t x = left + 15 * static_cast<int32_t>(i);
    DrawGlyph(canvas, glyph, x, top, x + 15, bottom);
  }
}

}  // namespace

// `random100` is compared with CompActyPercent, so at 50 any value below 50 lights COMP ACTY for
// that frame. CompActyOnce forces one lit frame and is then cleared.
void DrawDSKY(DSKYCanvas& canvas, float random100) {
  canvas.Begin("DSKYDisp");
  canvas.DrawTexture("DSKYDisp", 0, 0, 128, 256);
  DrawPair(canvas, DSKYVerb, VerbFlash, 15, 74, 100);
  DrawPair(canvas, DSKYNoun, NounFlash, 85, 74, 100);
  // The program number is drawn by the value of its characters only.
  for (size_t i = 0; i < 2; ++i) {
    const std::string c = CharAt(DSKYProgram, i);
    // The program field takes digits only; any other character, letters included, draws as 0.
    const int glyph = c.size() == 1 && c[0] >= '0' && c[0] <= '9' ? c[0] - '0' : 0;
    const int32_t x = 85 + 15 * static_cast<int32_t>(i);
    DrawGlyph(canvas, glyph, x, 27, x + 15, 52);
  }
  if ((CompActyPercent > 0 && static_cast<float>(CompActyPercent) > random100) || CompActyOnce) {
    canvas.DrawTexture("CompAct", 16, 11, 48, 48);
    CompActyOnce = false;
  }
  for (size_t r = 0; r < 3; ++r) {
    for (size_t i = 0; i < 6; ++i) {
      const int32_t x = RegisterLeft + CellWidth * static_cast<int32_t>(i);
      DrawGlyph(canvas, GlyphIndex(CharAt(DSKYRegister[r], i)), x, RegisterTop[r], x + CellWidth,
                RegisterTop[r] + CellHeight);
    }
  }
  canvas.End("DSKYDisp");
  // The lamp panel is drawn right after the display, on its own canvas section.
  DrawDSKYLights(canvas);
}

// A dark lamp draws the texture name with off appended, for example DSKYTEMPAoff. Rows start at y
// 9 and are 35 px apart, so row 6 spans 219 to 247.
void DrawDSKYLights(DSKYCanvas& canvas) {
  struct Lamp {
    bool lit;
    const char* texture;
    bool flashes;  // KEY REL and OPR ERR are dark in the dark flash phase
  };
  // Row by row: the left column's lamp, then the right column's.
  // The ALT and VEL lamps also show the approach's attitude warnings.
  const Lamp lamps[7][2] = {
      {{LampUplinkActy, "DSKYUPLINKACTY", false}, {LampTemp, "DSKYTEMPA", false}},
      {{LampNoAtt, "DSKYNOATT", false}, {LampGimbalLock, "DSKYGIMBALLOCK", false}},
      {{LampStby, "DSKYSTBY", false}, {LampProg, "DSKYPROG", false}},
      {{LampKeyRel, "DSKYKEYREL", true}, {LampRestart, "DSKYRESTART", false}},
      {{LampOprErr, "DSKYOPRERR", true}, {LampTracker, "DSKYTRACKER", false}},
      {{LampSpare1, "BLANK", false}, {LampAlt || AltitudeWarning, "DSKYALT", false}},
      {{LampSpare2, "BLANK", false}, {LampVel || VelocityWarning, "DSKYVEL", false}}};
  constexpr int32_t ColumnLeft[2] = {7, 65};
  constexpr int32_t ColumnRight[2] = {62, 120};
  constexpr int32_t LampHeight = 28;
  canvas.Begin("DSKYLights");
  canvas.DrawTexture("DSKYLights", 0, 0, 128, 256);
  for (int row = 0; row < 7; ++row) {
    const int32_t top = 9 + 35 * row;
    for (int column = 0; column < 2; ++column) {
      const Lamp& lamp = lamps[row][column];
      // Only KEY REL and OPR ERR go dark in the dark phase; the others are steady.
      const bool lit = lamp.lit && !(lamp.flashes && FlashPhase);
      canvas.DrawTexture(std::string(lamp.texture) + (lit ? "" : "off"), ColumnLeft[column], top,
                         ColumnRight[column], top + LampHeight);
    }
  }
  canvas.End("DSKYLights");
}
