#pragma once

// The values of the Impulse Tracker file format that the loader, the engine and the tests share: record
// sizes, signatures, flag bits, marker bytes, ranges, note and command numbers. Each one has its home
// here; a byte with two meanings has two names.

#include <cstdint>

// Records (bytes as read; offsets within them are named by their readers).
constexpr uint32_t kItHeaderBytes = 192;          // the fixed part, before the order list
constexpr uint32_t kInstrumentRecordBytes = 550;  // read of an instrument record
constexpr uint32_t kEnvelopeRecordBytes = 82;     // flags, count, four node indices, 25 nodes, 1 reserved
constexpr uint32_t kSampleHeaderBytes = 80;
constexpr uint32_t kPatternHeaderBytes = 8;  // packed length, row count, 4 reserved

// Header flags: bit 2 set: the song uses instruments; clear: sample mode, one generated instrument per
// sample. Bits 3..5 are read by the tracker's rules alone: linear slides (clear: slides on Amiga
// periods), old effects, compatible Gxx. Special flags: bit 0: a song message is stored; bit 1: an edit
// history follows the offset tables (a word of its count, then kEditHistoryEntryBytes an entry); bit 3:
// the song's MIDI macros follow that (kMidiMacroBlockBytes).
constexpr uint16_t IT_FLAG_INSTRUMENTS = 0x04;
constexpr uint16_t IT_FLAG_LINEAR_SLIDES = 0x08;
constexpr uint16_t IT_FLAG_OLD_EFFECTS = 0x10;
constexpr uint16_t IT_FLAG_COMPATIBLE_GXX = 0x20;
constexpr uint16_t IT_SPECIAL_MESSAGE = 0x01;
constexpr uint16_t IT_SPECIAL_EDIT_HISTORY = 0x02;
constexpr uint16_t IT_SPECIAL_MIDI_MACROS = 0x08;
constexpr uint32_t kEditHistoryEntryBytes = 8;
// compatibleVersion below this is the old instrument format, which is refused.
constexpr uint16_t kOldestCompatibleVersion = 0x200;

// Order list entries: 0..253 a pattern number; 254 an entry the order advance skips; 255 the end of the
// song, from which playback goes on at order 0.
constexpr uint8_t ORDER_SKIP = 254;
constexpr uint8_t ORDER_END = 255;

// Channels: 64 in every pattern row; the header holds one pan (0..64) and one volume (0..64) byte each.
constexpr int kChannelCount = 64;
// Header channel pans beyond 0..64: 100 is surround; 160 marks a disabled channel, which has two
// effects, hence two names: the voice of the same index gets no driver voice at Start, and the
// channel's pan starts centred.
constexpr uint8_t kPanByteSurround = 100;
constexpr uint8_t kPanByteNoDriverVoice = 160;
constexpr uint8_t kPanByteCentred = 160;

// Ranges of the engine's units.
constexpr uint8_t kMaxVolume = 64;         // note, channel, sample global and envelope volumes: 0..64
constexpr uint8_t kMaxPan = 64;            // pans 0 (left) .. 64 (right)
constexpr uint8_t kCentrePan = 32;
constexpr uint8_t kMaxGlobalVolume = 128;  // song and instrument global volumes: 0..128
constexpr uint8_t kMinTempo = 32;          // tempos that effects set or slide to: 32..255
constexpr uint8_t kMaxTempo = 255;

// Notes: 0..119 are C-0 .. B-9 (60 is C-5); 254 cuts the channel's note, 255 releases it; 120..253 do
// nothing.
constexpr int kNoteCount = 120;
constexpr uint8_t kMaxNote = 119;
constexpr uint8_t kNoteC5 = 60;  // plays a sample at its C-5 rate
constexpr uint8_t NOTE_CUT = 254;
constexpr uint8_t NOTE_OFF = 255;

// Instrument default pan, bit 7 set: the pan is not used. Sample default pan, bit 7 set: the pan is
// used. Bits 0..6 hold the pan in both.
constexpr uint8_t INSTRUMENT_PAN_UNUSED = 0x80;
// Instrument bytes 0x3A and 0x3B, the initial filter cutoff and resonance: a value 0..127, used when bit 7
// is set.
constexpr uint8_t INSTRUMENT_FILTER_USED = 0x80;
constexpr uint8_t kMostFilterValue = 0x7F;
constexpr uint8_t SAMPLE_PAN_USED = 0x80;
constexpr uint8_t kDefaultPanBits = 0x7F;

// Envelopes: 25 nodes stored in every record; flags bit 0 on, bit 1 loop, bit 2 sustain loop, bit 3
// carry (a new note of the instrument goes on from where the last one's envelope stood).
constexpr int kEnvelopeNodeCount = 25;
constexpr uint8_t ENVELOPE_ON = 0x01;
constexpr uint8_t ENVELOPE_LOOP = 0x02;
constexpr uint8_t ENVELOPE_SUSTAIN = 0x04;
constexpr uint8_t ENVELOPE_CARRY = 0x08;
// Of the pitch envelope: it moves the filter's cutoff instead of the pitch (the tracker's rules).
constexpr uint8_t ENVELOPE_FILTER = 0x80;

// New-note actions of an instrument (and of S73..S76): what happens to a note still sounding when its
// channel starts a new one.
constexpr uint8_t ACTION_CUT = 0;
constexpr uint8_t ACTION_CONTINUE = 1;
constexpr uint8_t ACTION_NOTE_OFF = 2;
constexpr uint8_t ACTION_NOTE_FADE = 3;
// Duplicate check types: 0 none; a voice of the same channel and instrument counts as a duplicate when
// it also has the same note (1), the same sample (2), or in any case (3). Duplicate check actions and
// the past-note kinds of S70..S72 are coded 0 cut, 1 note off, 2 note fade.
constexpr uint8_t DUPLICATE_CHECK_NONE = 0;
constexpr uint8_t DUPLICATE_CHECK_NOTE = 1;
constexpr uint8_t DUPLICATE_CHECK_SAMPLE = 2;
constexpr uint8_t DUPLICATE_CHECK_INSTRUMENT = 3;

// Sample header storage flags.
constexpr uint8_t SAMPLE_HEADER_HAS_DATA = 0x01;
constexpr uint8_t SAMPLE_HEADER_16BIT = 0x02;
constexpr uint8_t SAMPLE_HEADER_STEREO = 0x04;
constexpr uint8_t SAMPLE_HEADER_COMPRESSED = 0x08;
constexpr uint8_t SAMPLE_HEADER_LOOP = 0x10;
constexpr uint8_t SAMPLE_HEADER_SUSTAIN = 0x20;
constexpr uint8_t SAMPLE_HEADER_PINGPONG = 0x40;
constexpr uint8_t SAMPLE_HEADER_SUSTAIN_PINGPONG = 0x80;
// Sample header conversion flags: bit 0 set: the data are signed; bit 2, of compressed data only: the
// decoded values are summed a second time.
constexpr uint8_t SAMPLE_CONVERT_SIGNED = 0x01;
constexpr uint8_t SAMPLE_CONVERT_TWICE_SUMMED = 0x04;

// Patterns hold 32..200 rows; an offset of 0 stands for an empty pattern of 64 rows.
constexpr uint16_t kMinPatternRows = 32;
// Other trackers save shorter patterns; the full format loads them down to a single row.
constexpr uint16_t kFullFormatMinPatternRows = 1;
constexpr uint16_t kMaxPatternRows = 200;
constexpr uint16_t kEmptyPatternRows = 64;
// The mask of a decoded cell: which fields it carries.
constexpr uint8_t CELL_NOTE = 0x01;
constexpr uint8_t CELL_INSTRUMENT = 0x02;
constexpr uint8_t CELL_VOLUME = 0x04;
constexpr uint8_t CELL_COMMAND = 0x08;  // command and parameter together

// Volume-column values: 0..64 set the volume, 128..192 the pan (value - 128); the effect ranges are ten
// values each, the digit being the value minus the range's first.
constexpr uint8_t VC_MAX_VOLUME = 64;
constexpr uint8_t VC_FINE_VOLUME_UP = 65;
constexpr uint8_t VC_FINE_VOLUME_DOWN = 75;
constexpr uint8_t VC_VOLUME_SLIDE_UP = 85;
constexpr uint8_t VC_VOLUME_SLIDE_DOWN = 95;
constexpr uint8_t VC_PITCH_SLIDE_DOWN = 105;
constexpr uint8_t VC_PITCH_SLIDE_UP = 115;
constexpr uint8_t VC_PITCH_SLIDE_END = 125;
constexpr uint8_t VC_PAN_FIRST = 128;
constexpr uint8_t VC_PAN_LAST = 192;
constexpr uint8_t VC_TONE_PORTAMENTO = 193;
constexpr uint8_t VC_TONE_PORTAMENTO_LAST = 202;
constexpr uint8_t VC_VIBRATO = 203;
constexpr uint8_t VC_VIBRATO_END = 213;
constexpr uint8_t kVolumeColumnDigits = 10;

// Effect commands as stored in the cells, 1 = A .. 26 = Z; other values do nothing.
enum Command : uint8_t {
    CMD_SET_SPEED = 1,            // A
    CMD_POSITION_JUMP,            // B
    CMD_PATTERN_BREAK,            // C
    CMD_VOLUME_SLIDE,             // D
    CMD_PITCH_SLIDE_DOWN,         // E
    CMD_PITCH_SLIDE_UP,           // F
    CMD_TONE_PORTAMENTO,          // G
    CMD_VIBRATO,                  // H
    CMD_TREMOR,                   // I
    CMD_ARPEGGIO,                 // J
    CMD_VIBRATO_VOLUME_SLIDE,     // K
    CMD_PORTAMENTO_VOLUME_SLIDE,  // L
    CMD_SET_CHANNEL_VOLUME,       // M
    CMD_CHANNEL_VOLUME_SLIDE,     // N
    CMD_SAMPLE_OFFSET,            // O
    CMD_PAN_SLIDE,                // P
    CMD_RETRIGGER,                // Q
    CMD_TREMOLO,                  // R
    CMD_SPECIAL,                  // S
    CMD_TEMPO,                    // T
    CMD_FINE_VIBRATO,             // U
    CMD_SET_GLOBAL_VOLUME,        // V
    CMD_GLOBAL_VOLUME_SLIDE,      // W
    CMD_SET_PAN,                  // X
    CMD_PANBRELLO,                // Y: played by the tracker's rules alone
    CMD_MIDI_MACRO,               // Z: likewise
};
// The command number of a letter A..Y.
constexpr uint8_t CommandLetter(char letter) { return static_cast<uint8_t>(letter - 'A' + CMD_SET_SPEED); }

// S commands: the high nibble of the parameter chooses, the low one is the value. The player's rules
// play S3x, S4x, S7x and S8x; the tracker's all of these.
constexpr uint8_t S_VIBRATO_WAVEFORM = 0x3;
constexpr uint8_t S_TREMOLO_WAVEFORM = 0x4;
constexpr uint8_t S_PANBRELLO_WAVEFORM = 0x5;
constexpr uint8_t S_FINE_PATTERN_DELAY = 0x6;  // the row lasts x more ticks, each time it plays
constexpr uint8_t S_NOTE_ACTION = 0x7;  // S70..S72 past-note actions, S73..S76 new-note action override
constexpr uint8_t S_SET_PAN = 0x8;
constexpr uint8_t S_SURROUND = 0x9;      // S91 on, S90 off
constexpr uint8_t S_HIGH_OFFSET = 0xA;   // x * 65536 added to the next sample offsets
constexpr uint8_t S_PATTERN_LOOP = 0xB;  // SB0 marks the loop's start, SBx plays it x more times
constexpr uint8_t S_NOTE_CUT = 0xC;
constexpr uint8_t S_NOTE_DELAY = 0xD;
constexpr uint8_t S_PATTERN_DELAY = 0xE;  // the row plays x more times
constexpr uint8_t S_MIDI_MACRO_SELECT = 0xF;  // the parametric macro that Z00..Z7F run
// Waveforms of vibrato, tremolo and auto-vibrato: 0 sine, 1 ramp down, 2 square, 3 and above random.
constexpr uint8_t kRandomWaveform = 3;
