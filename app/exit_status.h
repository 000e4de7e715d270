#pragma once

// The player's exit statuses, as tarnel-render's: a script can tell a song that played from a failure.
constexpr int kPlayerExitPlayed = 0;  // the song played until a key
constexpr int kPlayerExitFailed = 1;  // "Can't open" or a "Quovel Error" line
constexpr int kPlayerExitUsage = 2;   // no module named: the usage line
