/*
 * Copies a song's fixed facts into a card; the id, file index, path and subsong are left to the
 * caller.
 */
#include "tools/play/song_card.h"

SongCard ReadSongCard(tarnel_song* song) {
    SongCard card;
    card.songName = tarnel_song_name(song);
    card.message = tarnel_message(song);
    card.rate = tarnel_sample_rate(song);
    card.channels = tarnel_channel_count(song);
    card.orders = tarnel_order_count(song);
    card.subsongCount = tarnel_subsong_count(song);
    card.duration = tarnel_duration_frames(song);
    // An empty range, with start and end equal, counts as no loop.
    card.loops = tarnel_loop_frames(song, &card.loopStart, &card.loopEnd) == TARNEL_OK && card.loopEnd > card.loopStart;
    return card;
}
