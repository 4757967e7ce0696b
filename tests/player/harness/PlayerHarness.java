package harness;

import android.app.Activity;
import android.content.res.AssetManager;
import android.content.res.Resources;
import android.graphics.Bitmap;
import android.graphics.Typeface;
import android.media.AudioManager;
import android.media.MediaPlayer;
import android.os.Handler;
import android.view.View;
import android.widget.Adapter;
import android.widget.ImageButton;
import android.widget.ImageView;
import android.widget.ListView;
import android.widget.SeekBar;
import android.widget.TextView;
import android.widget.Toast;

import java.io.File;
import java.io.IOException;
import java.lang.reflect.Constructor;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

// Runs the player's own code (translated from its dex) against the stand-ins and uses it as a listener would.
//
//   java -Xverify:all -cp stand-ins:kxml2.jar:player.jar harness.PlayerHarness CASE_FILE SCENARIO
//
// The case file (UTF-8, one "key=value" a line) describes the built app: apk=, res= (the template's resource
// sources), jar= (the translated player), label= (the activity label of the built manifest), title= (the
// application name the app must show), and one music= line per list entry, in list order, with tab-separated
// fields: display name, the file whose bytes the player must get, the icon asset the row must show, "play" or
// "refuse" (whether a player accepts the music), and the music's length in milliseconds (-1: not checked).
// Every class of the jar is loaded, and so verified, first. Prints "PASS scenario" and exits 0, or prints what
// went wrong and exits 1.
public final class PlayerHarness
{
    private static final String ACTIVITY = "com.tunevane.player.PlayerActivity";
    // android.R.drawable.ic_media_play and ic_media_pause
    private static final int IC_MEDIA_PLAY = 0x01080024;
    private static final int IC_MEDIA_PAUSE = 0x01080023;

    private static final class Music
    {
        String name;
        byte[] bytes;
        String icon;
        boolean playable;
        int length;
    }

    private final List<Music> musics = new ArrayList<>();
    private File apk;
    private File res;
    private File jar;
    private String label;
    private String title;

    private AssetManager assets;
    private Resources resources;
    private AudioManager audio;
    private Activity activity;

    public static void main(String[] args) throws Exception
    {
        if (args.length != 2) {
            System.err.println("usage: PlayerHarness CASE_FILE SCENARIO");
            System.exit(2);
        }
        PlayerHarness harness = new PlayerHarness();
        try {
            harness.readCase(new File(args[0]));
            harness.loadEveryClass();
            harness.run(args[1]);
        } catch (Throwable failure) {
            System.out.println("FAIL " + args[1] + ": " + failure);
            failure.printStackTrace(System.out);
            System.exit(1);
        }
        System.out.println("PASS " + args[1]);
    }

    private void run(String scenario) throws Exception
    {
        switch (scenario) {
        case "classes" -> check(!loaded.isEmpty() && loaded.contains(ACTIVITY), "the jar holds the activity");
        case "title" -> title();
        case "rows" -> rows();
        case "tap" -> tap();
        case "next" -> next();
        case "previous" -> previous();
        case "end" -> endOfMusic();
        case "refused" -> refused();
        case "converted" -> converted();
        case "playPause" -> playPause();
        case "progress" -> progress();
        case "focus" -> focus();
        case "close" -> close();
        case "empty" -> empty();
        default -> throw new IllegalArgumentException("unknown scenario " + scenario);
        }
    }

    // The scenarios.

    private void title() throws Exception
    {
        start();
        check(text("title").equals(title), "title shows \"" + text("title") + "\", expected \"" + title + "\"");
        check(title.contentEquals(activity.getTitle()), "activity title is \"" + activity.getTitle() + "\"");
        check(activity.getVolumeControlStream() == AudioManager.STREAM_MUSIC, "volume keys set the music volume");
        Bitmap background = ((ImageView) view("background")).bitmap();
        check(background != null && background.source().equals("res/drawable/background.png"),
              "background shows the build's picture: " + background);
        expectStopped();
        check(Toast.shown().isEmpty(), "no notice at start: " + Toast.shown());
    }

    private void rows() throws Exception
    {
        start();
        ListView list = (ListView) view("list");
        Adapter adapter = list.getAdapter();
        check(adapter.getCount() == musics.size(), "rows: " + adapter.getCount() + ", expected " + musics.size());
        check(list.getVisibility() == View.VISIBLE, "the list shows");
        check(list.getEmptyView() == view("empty") && view("empty").getVisibility() == View.GONE,
              "the empty-list notice is hidden");
        List<View> rows = new ArrayList<>();
        for (int i = 0; i < musics.size(); ++i) {
            View row = adapter.getView(i, null, list);
            expectRow(row, i, false);
            rows.add(row);
        }
        // A scrolled list hands back rows of other entries for reuse.
        for (int i = 0; i < musics.size(); ++i) {
            View reused = rows.get(musics.size() - 1 - i);
            check(adapter.getView(i, reused, list) == reused, "row " + i + " reuses the view it is given");
            expectRow(reused, i, false);
        }
        check(assets.openStreams() == 0, "every icon stream is closed");
    }

    private void tap() throws Exception
    {
        start();
        for (int i = 0; i < musics.size(); ++i) {
            if (musics.get(i).playable) {
                tapRow(i);
                expectPlaying(i);
            }
        }
    }

    private void next() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        for (int expected = nextPlayable(first + 1); expected >= 0; expected = nextPlayable(expected + 1)) {
            int before = Toast.shown().size();
            click("next");
            expectPlaying(expected);
            expectNoticesFor(skippedBefore(expected), before);
        }
        int last = lastPlayable();
        MediaPlayer playing = latestPlayer();
        click("next");
        check(latestPlayer() == playing, "next on the last music starts no player");
        expectPlaying(last);
    }

    private void previous() throws Exception
    {
        start();
        int last = lastPlayable();
        tapRow(last);
        for (int expected = previousPlayable(last - 1); expected >= 0; expected = previousPlayable(expected - 1)) {
            int before = Toast.shown().size();
            click("previous");
            expectPlaying(expected);
            List<Integer> skipped = new ArrayList<>();
            for (int i = expected + 1; i < musics.size() && !musics.get(i).playable; ++i) {
                skipped.add(i);
            }
            expectNoticesFor(skipped, before);
        }
        int first = nextPlayable(0);
        MediaPlayer old = latestPlayer();
        click("previous");
        check(latestPlayer() != old, "previous on the first music starts it again");
        expectPlaying(first);

        // Past its first three seconds, previous starts the playing music again.
        int second = nextPlayable(first + 1);
        tapRow(second);
        MediaPlayer playing = latestPlayer();
        playing.advanceTo(3500);
        check(playing.getCurrentPosition() == 3500, "the second music lasts longer than three seconds");
        click("previous");
        check(latestPlayer() != playing, "previous after three seconds starts a new player");
        expectPlaying(second);
        check(latestPlayer().getCurrentPosition() == 0, "the music starts from its beginning");
    }

    private void endOfMusic() throws Exception
    {
        start();
        int current = nextPlayable(0);
        tapRow(current);
        for (int expected = nextPlayable(current + 1); expected >= 0; expected = nextPlayable(expected + 1)) {
            int before = Toast.shown().size();
            latestPlayer().complete();
            expectPlaying(expected);
            expectNoticesFor(skippedBefore(expected), before);
            current = expected;
        }
        int before = Toast.shown().size();
        int players = MediaPlayer.created().size();
        latestPlayer().complete();
        check(MediaPlayer.created().size() == players, "no player starts after the last music");
        expectNoticesFor(List.of(), before);
        expectStopped();
    }

    private void refused() throws Exception
    {
        start();
        for (int i = 0; i < musics.size(); ++i) {
            if (!musics.get(i).playable) {
                int before = Toast.shown().size();
                tapRow(i);
                int expected = nextPlayable(i);
                List<Integer> skipped = new ArrayList<>();
                for (int k = i; k < (expected < 0 ? musics.size() : expected); ++k) {
                    skipped.add(k);
                }
                expectNoticesFor(skipped, before);
                if (expected >= 0) {
                    expectPlaying(expected);
                } else {
                    expectStopped();
                }
            }
        }
        // A music that fails while it plays is announced and skipped too, and the newest notice is the one shown.
        int first = nextPlayable(0);
        tapRow(first);
        int before = Toast.shown().size();
        latestPlayer().fail(MediaPlayer.MEDIA_ERROR_UNKNOWN, 0);
        check(Toast.shown().size() > before && Toast.shown().get(before).equals(notice(first)),
              "an error while playing is announced: " + Toast.shown().subList(before, Toast.shown().size()));
        int expected = nextPlayable(first + 1);
        if (expected >= 0) {
            expectPlaying(expected);
        } else {
            expectStopped();
        }
        check(Toast.onScreen() != null && Toast.onScreen().equals(Toast.shown().get(Toast.shown().size() - 1)),
              "the newest notice replaces the older ones");
    }

    // A music the build converted into M4A plays, as long as its source.
    private void converted() throws Exception
    {
        start();
        int checked = 0;
        for (int i = 0; i < musics.size(); ++i) {
            Music music = musics.get(i);
            if (music.length < 0) {
                continue;
            }
            check(music.bytes.length > 8 && new String(music.bytes, 4, 4, StandardCharsets.US_ASCII).equals("ftyp"),
                  "music " + i + " is an M4A");
            tapRow(i);
            expectPlaying(i);
            int duration = latestPlayer().getDuration();
            check(Math.abs(duration - music.length) <= 50,
                  "music " + i + " lasts " + duration + " ms, expected " + music.length);
            ++checked;
        }
        check(checked > 0, "the app holds a converted music");
    }

    private void playPause() throws Exception
    {
        start();
        click("next");
        click("previous");
        check(MediaPlayer.created().isEmpty(), "next and previous do nothing while nothing plays");
        click("play");
        int first = nextPlayable(0);
        expectPlaying(first);
        click("play");
        check(latestPlayer().state() == MediaPlayer.State.PAUSED, "play pauses the music");
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PLAY, "a paused music offers play");
        check(text("now_playing").equals(musics.get(first).name), "the paused music stays named");
        click("play");
        expectPlaying(first);
    }

    private void progress() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        MediaPlayer playing = latestPlayer();
        int duration = playing.getDuration();
        check(duration > 0, "the music has a length");
        Handler.tick();
        check(text("total").equals(time(duration)), "total shows " + text("total") + ", expected " + time(duration));
        check(text("elapsed").equals("0:00"), "elapsed shows " + text("elapsed"));
        playing.advanceTo(duration * 3 / 4);
        Handler.tick();
        SeekBar seek = (SeekBar) view("seek");
        check(seek.getMax() == duration && seek.getProgress() == duration * 3 / 4,
              "seek bar at " + seek.getProgress() + " of " + seek.getMax());
        check(text("elapsed").equals(time(duration * 3 / 4)), "elapsed shows " + text("elapsed"));
        check(Handler.pending() > 0, "the ticker goes on while a music plays");
        seek.drag(duration / 4);
        check(playing.getCurrentPosition() == duration / 4, "dragging the seek bar seeks to "
              + playing.getCurrentPosition() + ", expected " + duration / 4);
        check(text("elapsed").equals(time(duration / 4)), "elapsed follows the seek bar: " + text("elapsed"));
    }

    private void focus() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        check(audio.held(), "playing takes the audio focus");
        MediaPlayer playing = latestPlayer();
        audio.change(AudioManager.AUDIOFOCUS_LOSS_TRANSIENT);
        check(playing.state() == MediaPlayer.State.PAUSED, "a call pauses the music");
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PLAY, "a paused music offers play");
        audio.change(AudioManager.AUDIOFOCUS_GAIN);
        check(playing.state() == MediaPlayer.State.STARTED, "after the call the music goes on");
        audio.change(AudioManager.AUDIOFOCUS_LOSS);
        check(playing.state() == MediaPlayer.State.PAUSED, "another player pauses the music");
        audio.change(AudioManager.AUDIOFOCUS_GAIN);
        check(playing.state() == MediaPlayer.State.PAUSED, "after a lasting loss the user resumes the music");
        click("play");
        expectPlaying(first);
        int last = lastPlayable();
        tapRow(last);
        latestPlayer().complete();
        expectStopped();
        check(!audio.held(), "stopping gives the audio focus back");
    }

    private void close() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        for (int i = 0; i < musics.size(); ++i) {
            if (!musics.get(i).playable) {
                tapRow(i);
                break;
            }
        }
        activity.performDestroy();
        for (MediaPlayer player : MediaPlayer.created()) {
            check(player.state() == MediaPlayer.State.END, "closing releases every player");
        }
        check(Handler.pending() == 0, "closing stops the ticker");
        check(!audio.held(), "closing gives the audio focus back");
        check(Toast.onScreen() == null, "closing takes its notice off the screen");
        check(assets.openDescriptors() == 0 && assets.openStreams() == 0, "nothing of the APK is left open");
    }

    private void empty() throws Exception
    {
        check(musics.isEmpty(), "the empty scenario needs an app without musics");
        start();
        check(text("title").equals(title), "title shows \"" + text("title") + "\"");
        ListView list = (ListView) view("list");
        check(list.getAdapter().getCount() == 0, "no rows");
        View notice = view("empty");
        check(list.getEmptyView() == notice && notice.getVisibility() == View.VISIBLE
                  && list.getVisibility() == View.GONE,
              "the empty-list notice shows instead of the list");
        check(((TextView) notice).getText().toString().equals(resources.getString(id("@string/empty_list"))),
              "the notice reads \"" + ((TextView) notice).getText() + "\"");
        for (String button : List.of("play", "next", "previous", "play")) {
            click(button);
        }
        check(MediaPlayer.created().isEmpty(), "the buttons start no player");
        check(Toast.shown().isEmpty(), "the buttons raise no notice: " + Toast.shown());
        expectStopped();
        activity.performDestroy();
    }

    // What a listener sees.

    private void expectRow(View row, int index, boolean marked)
    {
        Music music = musics.get(index);
        String name = ((TextView) row.findViewById(id("@id/row_name"))).getText().toString();
        check(name.equals(music.name), "row " + index + " reads \"" + name + "\", expected \"" + music.name + "\"");
        ImageView icon = (ImageView) row.findViewById(id("@id/row_icon"));
        Bitmap bitmap = icon.bitmap();
        check(bitmap != null && bitmap.source().equals("assets/" + music.icon),
              "row " + index + " shows " + (bitmap != null ? bitmap : "resource 0x" + Integer.toHexString(icon.resource()))
                  + ", expected assets/" + music.icon);
        check(bitmap.getWidth() * bitmap.getHeight() <= 128 * 128, "row " + index + " icon decoded small: " + bitmap);
        TextView text = (TextView) row.findViewById(id("@id/row_name"));
        boolean looksMarked = row.backgroundColor() != 0 && text.getTypeface() == Typeface.DEFAULT_BOLD;
        boolean looksPlain = row.backgroundColor() == 0 && text.getTypeface() != Typeface.DEFAULT_BOLD;
        check(marked ? looksMarked : looksPlain, "row " + index + (marked ? " is not marked" : " is marked"));
    }

    private void expectPlaying(int index) throws IOException
    {
        Music music = musics.get(index);
        MediaPlayer playing = latestPlayer();
        check(playing != null && playing.state() == MediaPlayer.State.STARTED,
              "music " + index + " plays: latest player is " + (playing == null ? "none" : playing.state()));
        check(Arrays.equals(playing.data(), music.bytes),
              "music " + index + " (" + music.name + ") should play, but the player reads " + heard(playing)
                  + " at offset " + playing.offset() + ", length " + playing.length() + " of the APK");
        check(playing.length() == music.bytes.length, "the player is given the asset's length " + playing.length()
              + ", expected " + music.bytes.length);
        for (MediaPlayer player : MediaPlayer.created()) {
            check(player == playing || player.state() == MediaPlayer.State.END, "every other player is released");
        }
        check(assets.openDescriptors() == 0, "the asset descriptor is closed once the player has it");
        check(text("now_playing").equals(music.name), "the bar names \"" + text("now_playing") + "\", expected \""
              + music.name + "\"");
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PAUSE, "a playing music offers pause");
        check(view("seek").isEnabled(), "the seek bar can be used while a music plays");
        ListView list = (ListView) view("list");
        check(list.scrolledTo() == index, "the list scrolls to row " + index + ", not " + list.scrolledTo());
        expectMarkedRow(index);
    }

    private void expectStopped()
    {
        for (MediaPlayer player : MediaPlayer.created()) {
            check(player.state() == MediaPlayer.State.END, "no player is left when stopped: " + player.state());
        }
        String idle = resources.getString(id("@string/idle"));
        check(text("now_playing").equals(idle), "the bar reads \"" + text("now_playing") + "\", expected \"" + idle
              + "\"");
        check(!view("seek").isEnabled(), "the seek bar is disabled when stopped");
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PLAY, "stopped, the button offers play");
        check(Handler.pending() == 0, "no ticker runs when stopped");
        check(!audio.held(), "no audio focus is held when stopped");
        expectMarkedRow(-1);
    }

    private void expectMarkedRow(int index)
    {
        ListView list = (ListView) view("list");
        Adapter adapter = list.getAdapter();
        for (int i = 0; i < adapter.getCount(); ++i) {
            expectRow(adapter.getView(i, null, list), i, i == index);
        }
    }

    // The notices shown since the count "before" are those of the musics at the given indices, in order.
    private void expectNoticesFor(List<Integer> indices, int before)
    {
        List<String> expected = new ArrayList<>();
        for (int i : indices) {
            expected.add(notice(i));
        }
        List<String> shown = Toast.shown().subList(before, Toast.shown().size());
        check(shown.equals(expected), "notices " + shown + ", expected " + expected);
    }

    private String notice(int index)
    {
        return resources.getString(id("@string/cannot_play")) + " " + musics.get(index).name;
    }

    // Driving it.

    private void start() throws Exception
    {
        assets = new AssetManager(apk);
        resources = new Resources(assets, res);
        audio = new AudioManager();
        Constructor<?> constructor = Class.forName(ACTIVITY).getConstructor();
        activity = (Activity) constructor.newInstance();
        activity.attach(assets, resources, audio, label);
        activity.performCreate(null);
        check(assets.openStreams() == 0, "musics.xml and the pictures are closed after start");
    }

    private void tapRow(int index)
    {
        ListView list = (ListView) view("list");
        View row = list.getAdapter().getView(index, null, list);
        check(list.performItemClick(row, index, index), "the list takes taps");
    }

    private void click(String button)
    {
        View view = view(button);
        check(view.getVisibility() == View.VISIBLE && view.isEnabled(), button + " can be pressed");
        check(view.performClick(), button + " reacts to a press");
    }

    // Which music the player's bytes are.
    private String heard(MediaPlayer player)
    {
        for (int i = 0; i < musics.size(); ++i) {
            if (Arrays.equals(player.data(), musics.get(i).bytes)) {
                return "music " + i + " (" + musics.get(i).name + ")";
            }
        }
        return "bytes of no music";
    }

    private MediaPlayer latestPlayer()
    {
        List<MediaPlayer> created = MediaPlayer.created();
        return created.isEmpty() ? null : created.get(created.size() - 1);
    }

    private int nextPlayable(int from)
    {
        for (int i = Math.max(0, from); i < musics.size(); ++i) {
            if (musics.get(i).playable) {
                return i;
            }
        }
        return -1;
    }

    private int previousPlayable(int from)
    {
        for (int i = Math.min(from, musics.size() - 1); i >= 0; --i) {
            if (musics.get(i).playable) {
                return i;
            }
        }
        return -1;
    }

    private int lastPlayable()
    {
        return previousPlayable(musics.size() - 1);
    }

    // The unplayable musics right before index, which a move forward to it skips.
    private List<Integer> skippedBefore(int index)
    {
        List<Integer> skipped = new ArrayList<>();
        int first = index;
        while (first > 0 && !musics.get(first - 1).playable) {
            --first;
        }
        for (int i = first; i < index; ++i) {
            skipped.add(i);
        }
        return skipped;
    }

    private View view(String name)
    {
        View view = activity.findViewById(id("@id/" + name));
        check(view != null, "the screen has a view " + name);
        return view;
    }

    private String text(String name)
    {
        return ((TextView) view(name)).getText().toString();
    }

    private int id(String reference)
    {
        return resources.number(reference);
    }

    private static String time(int msec)
    {
        int seconds = msec / 1000;
        return String.format("%d:%02d", seconds / 60, seconds % 60);
    }

    private static void check(boolean condition, String what)
    {
        if (!condition) {
            throw new AssertionError(what);
        }
    }

    // Set up.

    private final List<String> loaded = new ArrayList<>();

    // Loads and links every class of the translated player, so that the verifier checks each one.
    private void loadEveryClass() throws IOException, ClassNotFoundException
    {
        ClassLoader loader = PlayerHarness.class.getClassLoader();
        try (JarFile classes = new JarFile(jar)) {
            for (Enumeration<JarEntry> e = classes.entries(); e.hasMoreElements();) {
                String name = e.nextElement().getName();
                if (name.endsWith(".class")) {
                    String className = name.substring(0, name.length() - 6).replace('/', '.');
                    Class.forName(className, true, loader);
                    loaded.add(className);
                }
            }
        }
    }

    private void readCase(File file) throws IOException
    {
        for (String line : Files.readAllLines(file.toPath(), StandardCharsets.UTF_8)) {
            int equals = line.indexOf('=');
            if (equals < 0) {
                continue;
            }
            String key = line.substring(0, equals);
            String value = line.substring(equals + 1);
            switch (key) {
            case "apk" -> apk = new File(value);
            case "res" -> res = new File(value);
            case "jar" -> jar = new File(value);
            case "label" -> label = value;
            case "title" -> title = value;
            case "music" -> {
                String[] fields = value.split("\t", -1);
                Music music = new Music();
                music.name = fields[0];
                music.bytes = Files.readAllBytes(new File(fields[1]).toPath());
                music.icon = fields[2];
                music.playable = fields[3].equals("play");
                music.length = fields.length > 4 ? Integer.parseInt(fields[4]) : -1;
                musics.add(music);
            }
            default -> throw new IOException("unknown key " + key + " in " + file);
            }
        }
        check(apk != null && res != null && jar != null && label != null && title != null, "the case file is complete");
    }
}
