# Records the screen and the sound server's sink together, for the checks
# that the picture follows the music (sync_offset.py). Source it (after
# sound.sh has started the server); needs ffmpeg.
# sync_record DIR SECONDS WxH: records the top-left WxH of the display and
# null.monitor for SECONDS, in the background (sync_pid); each frame and
# each sound packet keeps its time on the one wall clock (-copyts).
sync_record() {
    local dir=$1
    mkdir -p "$dir"
    echo 200x150 > "$dir/video.size"
    ffmpeg -nostdin -hide_banner -loglevel info -y -copyts \
        -thread_queue_size 1024 -t "$2" -f x11grab -framerate 60 -video_size "$3" -i "$DISPLAY+0,0" \
        -thread_queue_size 1024 -t "$2" -f pulse -i null.monitor \
        -map 0:v -fps_mode passthrough -vf "scale=200:150,format=gray,showinfo" \
        -f rawvideo "$dir/video.raw" \
        -map 1:a -af "aresample=44100,pan=mono|c0=0.5*c0+0.5*c1,ashowinfo" \
        -f s16le "$dir/audio.raw" \
        >"$dir/ffmpeg.log" 2>&1 &
    sync_pid=$!
}

# sync_check DIR TOOL LIMIT_MS: waits for the recording and checks it.
sync_check() {
    wait "$sync_pid" || { echo "sync: the recording failed:"; tail -5 "$1/ffmpeg.log"; return 1; }
    sed -i 's/\r//' "$1/ffmpeg.log"
    grep 'Parsed_showinfo' "$1/ffmpeg.log" > "$1/video.log"
    grep 'Parsed_ashowinfo' "$1/ffmpeg.log" > "$1/audio.log"
    python3 "$(dirname "${BASH_SOURCE[0]}")/sync_offset.py" "$1" "$2" "$3"
}
