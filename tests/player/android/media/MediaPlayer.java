package android.media;

import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

// Android's player as a state machine that plays nothing: it records what it is asked to play (reading the bytes
// at the descriptor's offset and length, as the real one does through its own copy of the descriptor), accepts
// WAV, MP3 and M4A data and refuses anything else when preparing, and lets the test end a music or fail it.
// A call in a state where Android forbids it throws IllegalStateException.
public class MediaPlayer
{
    public interface OnCompletionListener
    {
        void onCompletion(MediaPlayer mp);
    }

    public interface OnErrorListener
    {
        boolean onError(MediaPlayer mp, int what, int extra);
    }

    public interface OnPreparedListener
    {
        void onPrepared(MediaPlayer mp);
    }

    public enum State { IDLE, INITIALIZED, PREPARING, PREPARED, STARTED, PAUSED, COMPLETED, ERROR, END }

    public static final int MEDIA_ERROR_UNKNOWN = 1;

    private static final List<MediaPlayer> created = new ArrayList<>();

    private State state = State.IDLE;
    private long offset = -1;
    private long length = -1;
    private byte[] data;
    private int duration = -1;
    private int position;
    private OnCompletionListener completionListener;
    private OnErrorListener errorListener;
    private OnPreparedListener preparedListener;
    private boolean preparingAsync;
    private int wakeMode;
    private float volume = 1.0f;

    public MediaPlayer()
    {
        created.add(this);
    }

    // Every player made so far, oldest first.
    public static List<MediaPlayer> created()
    {
        return created;
    }

    public void setDataSource(FileDescriptor fd, long offset, long length) throws IOException
    {
        require(State.IDLE);
        if (fd == null || !fd.valid()) {
            throw new IllegalArgumentException("invalid file descriptor");
        }
        if (offset < 0 || length < 0) {
            throw new IllegalArgumentException("negative offset or length");
        }
        @SuppressWarnings("resource") // closing this stream would close the caller's descriptor
        FileInputStream stream = new FileInputStream(fd);
        long size = stream.getChannel().size();
        ByteBuffer buffer = ByteBuffer.allocate((int) Math.max(0, Math.min(length, size - offset)));
        while (buffer.hasRemaining() && stream.getChannel().read(buffer, offset + buffer.position()) > 0) {
        }
        this.offset = offset;
        this.length = length;
        this.data = Arrays.copyOf(buffer.array(), buffer.position());
        state = State.INITIALIZED;
    }

    public void setOnCompletionListener(OnCompletionListener listener)
    {
        completionListener = listener;
    }

    public void setOnErrorListener(OnErrorListener listener)
    {
        errorListener = listener;
    }

    public void prepare() throws IOException
    {
        if (!preparingAsync) {
            throw new IllegalStateException("prepare() would block the main thread: use prepareAsync()");
        }
        require(State.INITIALIZED);
        duration = wavDuration(data);
        if (duration < 0) {
            duration = mp3Duration(data);
        }
        if (duration < 0) {
            duration = m4aDuration(data);
        }
        if (duration < 0) {
            state = State.ERROR;
            throw new IOException("Prepare failed.: status=0x1");
        }
        state = State.PREPARED;
    }

    // Prepares on the player's own thread and reports on the main thread's queue, as Android does: a music it
    // cannot play reaches the error listener (and, unhandled, the completion listener).
    public void prepareAsync()
    {
        require(State.INITIALIZED);
        state = State.PREPARING;
        new android.os.Handler().post(() -> {
            if (state != State.PREPARING) {
                return;
            }
            state = State.INITIALIZED;
            preparingAsync = true;
            try {
                prepare();
            } catch (IOException e) {
                state = State.ERROR;
                boolean handled = errorListener != null && errorListener.onError(this, MEDIA_ERROR_UNKNOWN, 0);
                if (!handled && completionListener != null) {
                    completionListener.onCompletion(this);
                }
                return;
            } finally {
                preparingAsync = false;
            }
            if (preparedListener != null) {
                preparedListener.onPrepared(this);
            }
        });
    }

    public void setOnPreparedListener(OnPreparedListener listener)
    {
        preparedListener = listener;
    }

    public void setWakeMode(android.content.Context context, int mode)
    {
        android.content.Device.get().requirePermission("android.permission.WAKE_LOCK", "setWakeMode");
        wakeMode = mode;
    }

    public void setVolume(float leftVolume, float rightVolume)
    {
        require(State.IDLE, State.INITIALIZED, State.PREPARING, State.PREPARED, State.STARTED, State.PAUSED,
                State.COMPLETED);
        volume = leftVolume;
    }

    public int wakeMode()
    {
        return wakeMode;
    }

    public float volume()
    {
        return volume;
    }

    public void start()
    {
        require(State.PREPARED, State.STARTED, State.PAUSED, State.COMPLETED);
        if (state == State.COMPLETED) {
            position = 0;
        }
        state = State.STARTED;
    }

    public void pause()
    {
        require(State.STARTED, State.PAUSED);
        state = State.PAUSED;
    }

    public boolean isPlaying()
    {
        require(State.IDLE, State.INITIALIZED, State.PREPARED, State.STARTED, State.PAUSED, State.COMPLETED);
        return state == State.STARTED;
    }

    public int getDuration()
    {
        require(State.PREPARED, State.STARTED, State.PAUSED, State.COMPLETED);
        return duration;
    }

    public int getCurrentPosition()
    {
        require(State.IDLE, State.INITIALIZED, State.PREPARED, State.STARTED, State.PAUSED, State.COMPLETED);
        return position;
    }

    public void seekTo(int msec)
    {
        require(State.PREPARED, State.STARTED, State.PAUSED, State.COMPLETED);
        position = Math.max(0, Math.min(duration, msec));
    }

    public void release()
    {
        state = State.END;
        completionListener = null;
        errorListener = null;
        preparedListener = null;
    }

    // What the test sees and does.

    public State state()
    {
        return state;
    }

    public long offset()
    {
        return offset;
    }

    public long length()
    {
        return length;
    }

    public byte[] data()
    {
        return data;
    }

    // The music plays on to the given moment.
    public void advanceTo(int msec)
    {
        require(State.STARTED);
        position = Math.min(duration, msec);
    }

    // The music reaches its end.
    public void complete()
    {
        require(State.STARTED);
        position = duration;
        state = State.COMPLETED;
        if (completionListener != null) {
            completionListener.onCompletion(this);
        }
    }

    // Playing fails; as on Android, an error the listener does not handle also ends the music.
    public void fail(int what, int extra)
    {
        require(State.STARTED, State.PAUSED);
        state = State.ERROR;
        boolean handled = errorListener != null && errorListener.onError(this, what, extra);
        if (!handled && completionListener != null) {
            completionListener.onCompletion(this);
        }
    }

    private void require(State... allowed)
    {
        for (State s : allowed) {
            if (state == s) {
                return;
            }
        }
        throw new IllegalStateException("called in state " + state);
    }

    // Length in milliseconds of RIFF WAVE data, -1 when the data is no such file.
    private static int wavDuration(byte[] b)
    {
        if (b.length < 12 || !ascii(b, 0, "RIFF") || !ascii(b, 8, "WAVE")) {
            return -1;
        }
        long byteRate = -1;
        for (int at = 12; at + 8 <= b.length;) {
            long size = le32(b, at + 4);
            if (ascii(b, at, "fmt ") && at + 16 <= b.length) {
                byteRate = le32(b, at + 16);
            } else if (ascii(b, at, "data") && byteRate > 0) {
                return (int) (Math.min(size, b.length - at - 8) * 1000 / byteRate);
            }
            at += 8 + size + (size & 1);
        }
        return -1;
    }

    // Length in milliseconds of MPEG audio layer III data, counted frame by frame after an ID3v2 tag; -1 when
    // no frame follows.
    private static int mp3Duration(byte[] b)
    {
        int at = 0;
        if (b.length >= 10 && ascii(b, 0, "ID3")) {
            at = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
        }
        int[] bitrates1 = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
        int[] bitrates2 = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
        int[] rates = { 44100, 48000, 32000 };
        long samples = 0;
        int rate = 0;
        while (at + 4 <= b.length) {
            int header = (b[at] & 0xFF) << 24 | (b[at + 1] & 0xFF) << 16 | (b[at + 2] & 0xFF) << 8 | (b[at + 3] & 0xFF);
            int version = header >>> 19 & 3; // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
            int layer = header >>> 17 & 3; // 1: layer III
            int bitrateIndex = header >>> 12 & 15;
            int rateIndex = header >>> 10 & 3;
            if ((header >>> 21) != 0x7FF || version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15
                || rateIndex == 3) {
                break;
            }
            rate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
            int bitrate = (version == 3 ? bitrates1 : bitrates2)[bitrateIndex] * 1000;
            int perFrame = version == 3 ? 1152 : 576;
            at += perFrame / 8 * bitrate / rate + (header >>> 9 & 1);
            samples += perFrame;
        }
        return samples == 0 ? -1 : (int) (samples * 1000 / rate);
    }

    // Length in milliseconds of an MP4 file (M4A) as its movie header tells it, -1 when the data opens with no
    // "ftyp" box or holds no "moov" box with an "mvhd".
    private static int m4aDuration(byte[] b)
    {
        if (b.length < 8 || !ascii(b, 4, "ftyp")) {
            return -1;
        }
        long moov = box(b, 0, b.length, "moov");
        if (moov < 0) {
            return -1;
        }
        long mvhd = box(b, (int) moov + 8, (int) (moov + be32(b, (int) moov)), "mvhd");
        if (mvhd < 0) {
            return -1;
        }
        int at = (int) mvhd + 8;
        if (at + 32 > b.length) {
            return -1;
        }
        boolean wide = (b[at] & 0xFF) == 1; // version 1: 64-bit times
        long timescale = be32(b, at + (wide ? 20 : 12));
        long duration = wide ? be32(b, at + 24) << 32 | be32(b, at + 28) : be32(b, at + 16);
        return timescale <= 0 ? -1 : (int) (duration * 1000 / timescale);
    }

    // Offset of the first box of the given type between from and to, -1 when there is none.
    private static long box(byte[] b, int from, int to, String type)
    {
        for (long at = from; at + 8 <= Math.min(to, b.length);) {
            long size = be32(b, (int) at);
            if (ascii(b, (int) at + 4, type)) {
                return at + size <= b.length ? at : -1;
            }
            if (size < 8) {
                return -1;
            }
            at += size;
        }
        return -1;
    }

    private static long be32(byte[] b, int at)
    {
        return (b[at] & 0xFFL) << 24 | (b[at + 1] & 0xFFL) << 16 | (b[at + 2] & 0xFFL) << 8 | (b[at + 3] & 0xFFL);
    }

    private static boolean ascii(byte[] b, int at, String text)
    {
        if (at + text.length() > b.length) {
            return false;
        }
        for (int i = 0; i < text.length(); ++i) {
            if (b[at + i] != text.charAt(i)) {
                return false;
            }
        }
        return true;
    }

    private static long le32(byte[] b, int at)
    {
        return (b[at] & 0xFFL) | (b[at + 1] & 0xFFL) << 8 | (b[at + 2] & 0xFFL) << 16 | (b[at + 3] & 0xFFL) << 24;
    }
}
