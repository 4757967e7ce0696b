package harness;

import android.app.Activity;
import android.app.Notification;
import android.app.NotificationChannel;
import android.app.PendingIntent;
import android.app.Service;
import android.content.BroadcastReceiver;
import android.content.ComponentName;
import android.content.Device;
import android.content.Intent;
import android.content.res.AssetManager;
import android.content.res.Resources;
import android.graphics.Bitmap;
import android.graphics.Typeface;
import android.media.AudioManager;
import android.media.MediaMetadata;
import android.media.MediaPlayer;
import android.media.RemoteControlClient;
import android.media.session.MediaSession;
import android.media.session.PlaybackState;
import android.os.Build;
import android.os.Handler;
import android.view.KeyEvent;
import android.view.View;
import android.view.WindowInsets;
import android.widget.Adapter;
import android.widget.ImageButton;
import android.widget.ImageView;
import android.widget.ListView;
import android.widget.SeekBar;
import android.widget.TextView;
import android.widget.Toast;

import java.io.File;
import java.io.IOException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

// Runs the player's own code (translated from its dex) against the stand-ins and uses it as a listener would.
//
//   java -Xverify:all -cp stand-ins:kxml2.jar:player.jar harness.PlayerHarness CASE_FILE SCENARIO
//
// The case file (UTF-8, one "key=value" a line) describes the built app: apk=, res= (the template's resource
// sources), jar= (the translated player), label= (the activity label of the built manifest), title= (the
// application name the app must show), target= (the manifest's target SDK, which the rules of newer Android
// versions hang on), one permission= line per permission the manifest asks for, and one
// music= line per list entry, in list order, with tab-separated fields: display name, the file whose bytes the
// player must get, the icon asset the row must show, "play" or "refuse" (whether a player accepts the music),
// and the music's length in milliseconds (-1: not checked).
// The device's API level is the system property tunevane.sdk (default 36). The player's classes are loaded from
// the jar by a class loader of their own, so that a restarted process loads them afresh; every class is loaded,
// and so verified, first. Prints "PASS scenario" and exits 0, or prints what went wrong and exits 1.
public final class PlayerHarness
{
    private static final String ACTIVITY = "com.tunevane.player.PlayerActivity";
    // android.R.drawable.ic_media_play and ic_media_pause
    private static final int IC_MEDIA_PLAY = 0x01080024;
    private static final int IC_MEDIA_PAUSE = 0x01080023;
    // The player's notification, and the size of a row's icon on this density-2 screen.
    private static final int NOTIFICATION = 1;
    private static final int ICON_SIZE = 96;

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
    private final Set<String> permissions = new HashSet<>();

    private AssetManager assets;
    private Resources resources;
    private Device device;
    private AudioManager audio;
    private ClassLoader player;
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
        case "service" -> service();
        case "buttons" -> buttons();
        case "noisy" -> noisy();
        case "recreate" -> recreate();
        case "remember" -> remember();
        case "background" -> background();
        case "call" -> callOutOfSight();
        case "notificationButtons" -> notificationButtons();
        case "permission" -> permission();
        case "insets" -> insets();
        case "controls" -> controls();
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
            Handler.settle();
            expectPlaying(expected);
            expectNoticesFor(skippedBefore(expected), before);
            current = expected;
        }
        int before = Toast.shown().size();
        int players = MediaPlayer.created().size();
        latestPlayer().complete();
        Handler.settle();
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
                tapRow(i, false);
                check(Toast.shown().size() == before && latestPlayer().state() == MediaPlayer.State.PREPARING,
                      "a tapped music is prepared without blocking the main thread");
                Handler.settle();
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
        Handler.settle();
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
        check(playing.state() == MediaPlayer.State.PAUSED, "a passing loss pauses the music");
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PLAY, "a paused music offers play");
        audio.change(AudioManager.AUDIOFOCUS_GAIN);
        check(playing.state() == MediaPlayer.State.STARTED, "after a passing loss the music goes on");
        audio.change(AudioManager.AUDIOFOCUS_LOSS_TRANSIENT_CAN_DUCK);
        check(playing.state() == MediaPlayer.State.STARTED && playing.volume() < 0.5f,
              "a short sound lowers the music instead of pausing it: " + playing.state() + " at " + playing.volume());
        audio.change(AudioManager.AUDIOFOCUS_GAIN);
        check(playing.state() == MediaPlayer.State.STARTED && playing.volume() == 1.0f,
              "after the short sound the music is loud again: " + playing.volume());
        audio.change(AudioManager.AUDIOFOCUS_LOSS);
        check(playing.state() == MediaPlayer.State.PAUSED, "another player pauses the music");
        check(!audio.held(), "a lasting loss gives the focus back");
        audio.change(AudioManager.AUDIOFOCUS_GAIN);
        check(playing.state() == MediaPlayer.State.PAUSED, "after a lasting loss the user resumes the music");
        click("play");
        expectPlaying(first);

        // During a call a start is refused: the music waits, and goes on when the call ends.
        audio.call(true);
        check(playing.state() == MediaPlayer.State.PAUSED, "a call pauses the music");
        click("play");
        check(playing.state() == MediaPlayer.State.PAUSED, "no music starts during a call");
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PLAY, "during a call the button offers play");
        audio.call(false);
        expectPlaying(first);

        // A music chosen during a call is prepared but does not start.
        int last = lastPlayable();
        tapRow(last);
        latestPlayer().complete();
        Handler.settle();
        expectStopped();
        check(!audio.held(), "stopping gives the audio focus back");
        audio.call(true);
        tapRow(first);
        check(latestPlayer().state() == MediaPlayer.State.PREPARED, "a refused focus starts no music: "
              + latestPlayer().state());
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PLAY, "the refused music offers play");
        check(Device.get().service() == null || !Device.get().service().isForeground(),
              "no service runs in the foreground for a music that does not play");
        audio.call(false);
        click("play");
        expectPlaying(first);
    }

    // Closing the screen (Back) leaves the music to the service; swiping its notification away stops it.
    private void close() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        int playing = first;
        for (int i = 0; i < musics.size(); ++i) {
            if (!musics.get(i).playable && nextPlayable(i) >= 0) {
                tapRow(i);
                playing = nextPlayable(i);
                break;
            }
        }
        activity.performDestroy();
        Handler.settle();
        check(latestPlayer().state() == MediaPlayer.State.STARTED, "the music plays on after the screen closed");
        check(Handler.pending() == 0, "closing stops the ticker");
        Notification shown = expectNotification(playing, true);
        check(assets.openDescriptors() == 0 && assets.openStreams() == 0, "nothing of the APK is left open");
        // Swiping the app away from the recent apps leaves a playing music alone, and stops a paused one.
        Device.get().removeTask();
        Handler.settle();
        check(latestPlayer().state() == MediaPlayer.State.STARTED, "the music plays on after the app was swiped away");
        expectNotification(playing, true);
        click(shown, 1);
        check(latestPlayer().state() == MediaPlayer.State.PAUSED, "the notification pauses the music");
        Device.get().removeTask();
        Handler.settle();
        check(latestPlayer().state() == MediaPlayer.State.END, "swiping the app away stops a paused music");
        expectNoService();

        // Started again and paused, the notification is swiped away.
        newActivity();
        click("play");
        expectPlaying(playing);
        click("play");
        shown = expectNotification(playing, false);
        shown.deleteIntent.send();
        Handler.settle();
        for (MediaPlayer player : MediaPlayer.created()) {
            check(player.state() == MediaPlayer.State.END, "stopping releases every player");
        }
        check(!audio.held(), "stopping gives the audio focus back");
        expectNoService();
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

    // The foreground service and its media notification.
    private void service() throws Exception
    {
        start();
        check(Device.get().service() == null && notifications().isEmpty(), "nothing runs before a music plays");
        int first = nextPlayable(0);
        tapRow(first);
        Notification shown = expectNotification(first, true);
        check(shown.actions().size() == 3, "previous, play or pause, next: " + shown.actions().size() + " actions");
        String[] names = { "@string/previous", "@string/play_pause", "@string/next" };
        for (int i = 0; i < 3; ++i) {
            Notification.Action action = shown.actions().get(i);
            check(action.title.toString().equals(resources.getString(id(names[i]))) && action.actionIntent.startsService(),
                  "action " + i + " is " + action.title);
            check(action.actionIntent.startsForegroundService() == (Build.VERSION.SDK_INT >= 26),
                  "action " + i + " starts the service for the foreground from API 26, and only there");
        }
        check(shown.actions().get(1).icon == IC_MEDIA_PAUSE, "a playing music offers pause in the notification");
        check(shown.contentIntent != null && shown.contentIntent.startsActivity()
                  && shown.contentIntent.intent().component().getName().equals(ACTIVITY),
              "a tap on the notification opens the app");
        shown.contentIntent.send();
        check(Device.get().activityStarts().size() == 1, "the tap opened the app");
        if (Build.VERSION.SDK_INT >= 26) {
            NotificationChannel channel = Device.get().notifications().channel(shown.channelId());
            check(channel.getImportance() == 2, "the channel is quiet: importance " + channel.getImportance());
        }
        if (Build.VERSION.SDK_INT >= 21) {
            check(shown.style() instanceof Notification.MediaStyle, "a media-style notification");
            Notification.MediaStyle style = (Notification.MediaStyle) shown.style();
            check(style.token() != null && style.token().session() == session(), "the style is tied to the session");
            check(Arrays.equals(style.compact(), new int[] { 0, 1, 2 }), "the compact view shows the three actions");
            check(shown.visibility == Notification.VISIBILITY_PUBLIC, "the lock screen shows the notification");
        } else {
            check(shown.style() == null, "no style before API 21");
        }

        click(shown, 1);
        expectPaused(first);
        shown = expectNotification(first, false);
        check(shown.actions().get(1).icon == IC_MEDIA_PLAY, "a paused music offers play in the notification");
        click(shown, 1);
        expectPlaying(first);
        int second = nextPlayable(first + 1);
        click(expectNotification(first, true), 2);
        expectPlaying(second);
        click(expectNotification(second, true), 0);
        expectPlaying(first);

        // The service stays in the foreground while the next music is being prepared, and goes when the list
        // ends.
        latestPlayer().complete();
        check(latestPlayer().state() == MediaPlayer.State.PREPARING, "the next music is being prepared");
        check(Device.get().service().isForeground() && notifications().get(NOTIFICATION).ongoing(),
              "the service stays in the foreground between two musics");
        Handler.settle();
        expectPlaying(nextPlayable(first + 1));
        int last = lastPlayable();
        tapRow(last);
        expectNotification(last, true);
        latestPlayer().complete();
        Handler.settle();
        expectStopped();
        expectNoService();
    }

    // Headset, Bluetooth and lock-screen keys: through the media session from API 21, before it through the
    // receiver registered for the media buttons.
    private void buttons() throws Exception
    {
        start();
        check(!mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE) && MediaPlayer.created().isEmpty(),
              "the media buttons are left to other players until a music is chosen");
        int first = nextPlayable(0);
        tapRow(first);
        check(mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE), "the player takes the media buttons");
        expectPaused(first);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE);
        expectPlaying(first);
        mediaKey(KeyEvent.KEYCODE_HEADSETHOOK);
        expectPaused(first);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY);
        expectPlaying(first);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PAUSE);
        expectPaused(first);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY);
        int second = nextPlayable(first + 1);
        mediaKey(KeyEvent.KEYCODE_MEDIA_NEXT);
        expectPlaying(second);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PREVIOUS);
        expectPlaying(first);
        if (Build.VERSION.SDK_INT >= 21) {
            PlaybackState state = session().state();
            check(state.getState() == PlaybackState.STATE_PLAYING, "the session tells the lock screen it plays");
            MediaMetadata metadata = session().metadata();
            check(metadata.getString(MediaMetadata.METADATA_KEY_TITLE).equals(musics.get(first).name),
                  "the lock screen names the music: " + metadata.getString(MediaMetadata.METADATA_KEY_TITLE));
        }
        if (Build.VERSION.SDK_INT < 21) {
            // The lock screen's buttons send their keys through the client's intent.
            PendingIntent lockScreen = audio.remoteControlClient().mediaButtonIntent();
            lockScreen.send(new KeyEvent(KeyEvent.ACTION_DOWN, KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE));
            Handler.settle();
            expectPaused(first);
            lockScreen.send(new KeyEvent(KeyEvent.ACTION_DOWN, KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE));
            Handler.settle();
            expectPlaying(first);
        }
        mediaKey(KeyEvent.KEYCODE_MEDIA_STOP);
        expectStopped(offer(first, 0));
        expectNoService();
        if (Build.VERSION.SDK_INT >= 21) {
            check(!session().isActive(), "a stopped player's session is inactive");
        } else {
            check(audio.mediaButtonReceiver() == null && audio.remoteControlClient() == null,
                  "a stopped player lets go of the media buttons and the lock screen");
        }
    }

    // Unplugged headphones pause the music.
    private void noisy() throws Exception
    {
        start();
        String noisy = AudioManager.ACTION_AUDIO_BECOMING_NOISY;
        check(Device.get().receiversFor(noisy) == 0, "no receiver for unplugged headphones before a music plays");
        int first = nextPlayable(0);
        tapRow(first);
        check(Device.get().receiversFor(noisy) == 1, "a playing music listens for unplugged headphones");
        Device.get().broadcast(new Intent(noisy));
        Handler.settle();
        expectPaused(first);
        check(Device.get().receiversFor(noisy) == 0, "a paused music does not listen for unplugged headphones");
        click("play");
        expectPlaying(first);
        check(Device.get().receiversFor(noisy) == 1, "resumed, it listens again");
        int last = lastPlayable();
        tapRow(last);
        latestPlayer().complete();
        Handler.settle();
        expectStopped();
        check(Device.get().receiversFor(noisy) == 0, "stopped, it listens no more");
    }

    // A configuration change recreates the screen (or the system recreates it later): the music goes on and the
    // new screen shows it. The ticker stops while the screen is out of sight and while the music is paused.
    private void recreate() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        MediaPlayer playing = latestPlayer();
        int players = MediaPlayer.created().size();
        check(Handler.pending() > 0, "the ticker runs while a music plays in sight");
        activity.performStop();
        check(Handler.pending() == 0, "the ticker stops out of sight");
        activity.performDestroy();
        newActivity();
        Handler.settle();
        check(MediaPlayer.created().size() == players && playing.state() == MediaPlayer.State.STARTED,
              "the music goes on across the new screen");
        expectPlaying(first);
        check(Handler.pending() > 0, "the new screen's ticker runs");
        click("play");
        expectPaused(first);
        check(Handler.pending() == 0, "the ticker stops while the music is paused");
    }

    // The music and the position that played last are offered at the next start, after the process was ended.
    private void remember() throws Exception
    {
        start();
        int second = nextPlayable(nextPlayable(0) + 1);
        tapRow(second);
        latestPlayer().advanceTo(2500);
        activity.performStop();
        restartProcess();
        String offer = offer(second, 2500);
        check(text("now_playing").equals(offer), "the bar offers \"" + offer + "\", reads \"" + text("now_playing")
              + "\"");
        click("play");
        expectPlaying(second);
        check(latestPlayer().getCurrentPosition() == 2500, "the music goes on at 2.5 s, not at "
              + latestPlayer().getCurrentPosition());

        // Once the list has played to its end, there is nothing to go on with.
        int last = lastPlayable();
        tapRow(last);
        latestPlayer().complete();
        Handler.settle();
        expectStopped();
        activity.performStop();
        restartProcess();
        String idle = resources.getString(id("@string/idle"));
        check(text("now_playing").equals(idle), "after the end the bar reads \"" + text("now_playing") + "\"");
    }

    // Out of sight (the screen off or locked): the headset's and the lock screen's keys pause and play, as the
    // session's do from API 21 and the receiver's before; from API 35 the focus goes only to a service in the
    // foreground, which from API 31 may go there out of sight only for the user's doing.
    private void background() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        expectPlaying(first);
        activity.performStop();
        Handler.settle();
        check(latestPlayer().state() == MediaPlayer.State.STARTED, "the music plays on out of sight");
        mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE);
        expectPaused(first);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE);
        expectPlaying(first);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PAUSE);
        expectPaused(first);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY);
        expectPlaying(first);
        int second = nextPlayable(first + 1);
        mediaKey(KeyEvent.KEYCODE_MEDIA_NEXT);
        expectPlaying(second);
        expectFocusAskedInForeground();
        // Paused out of sight, the app swiped away from the recent apps stops.
        mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE);
        expectPaused(second);
        Device.get().removeTask();
        Handler.settle();
        check(latestPlayer().state() == MediaPlayer.State.END, "swiping the app away stops a paused music");
        expectNoService();
    }

    // A call out of sight pauses the music, which goes on after it without the user.
    private void callOutOfSight() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        activity.performStop();
        Handler.settle();
        MediaPlayer playing = latestPlayer();
        audio.call(true);
        check(playing.state() == MediaPlayer.State.PAUSED, "a call pauses the music");
        check(Device.get().service() != null && Device.get().service().isForeground(),
              "the service stays in the foreground while a call pauses the music");
        audio.call(false);
        Handler.settle();
        expectNothingRefused();
        check(playing.state() == MediaPlayer.State.STARTED, "after the call the music goes on out of sight: "
              + playing.state());
        expectPlaying(first);
        // Another player takes the focus for good; the user resumes from the lock screen.
        audio.change(AudioManager.AUDIOFOCUS_LOSS);
        expectPaused(first);
        mediaKey(KeyEvent.KEYCODE_MEDIA_PLAY);
        expectPlaying(first);
        expectFocusAskedInForeground();
    }

    // The notification's buttons out of sight.
    private void notificationButtons() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        activity.performStop();
        Handler.settle();
        click(expectNotification(first, true), 1);
        expectPaused(first);
        click(expectNotification(first, false), 1);
        expectPlaying(first);
        int second = nextPlayable(first + 1);
        click(expectNotification(first, true), 2);
        expectPlaying(second);
        click(expectNotification(second, true), 1);
        expectPaused(second);
        click(expectNotification(second, false), 0);
        expectPlaying(first);
        expectFocusAskedInForeground();
        click(expectNotification(first, true), 1);
        expectNotification(first, false).deleteIntent.send();
        Handler.settle();
        check(latestPlayer().state() == MediaPlayer.State.END, "swiping the notification away stops the music");
        expectNoService();
    }

    // From API 33 the notification permission is asked for once, at the first play; playback works whatever the
    // answer, and the media notification shows all the same.
    private void permission() throws Exception
    {
        start();
        Device.get().answerRequests(false);
        check(Device.get().permissionRequests().isEmpty(), "nothing is asked at the start");
        int first = nextPlayable(0);
        tapRow(first);
        expectPlaying(first);
        List<String> expected = Build.VERSION.SDK_INT >= 33 ? List.of("android.permission.POST_NOTIFICATIONS")
                                                            : List.of();
        check(Device.get().permissionRequests().equals(expected),
              "asked for " + Device.get().permissionRequests() + ", expected " + expected);
        click("play");
        click("play");
        tapRow(nextPlayable(first + 1));
        check(Device.get().permissionRequests().equals(expected), "asked once only: " + Device.get().permissionRequests());
        click("play");
        activity.performStop();
        restartProcess();
        click("play");
        expectPlaying(nextPlayable(first + 1));
        check(Device.get().permissionRequests().equals(expected), "not asked again after a restart: "
              + Device.get().permissionRequests());
    }

    // From API 21 the picture runs behind the system bars (from API 35 it must): the content is padded for them
    // and for a cutout, at the start and on rotation, and only the picture lies under them.
    private void insets() throws Exception
    {
        start();
        View content = view("content");
        View title = view("title");
        View bar = view("bar");
        int flags = activity.getWindow().getDecorView().getSystemUiVisibility();
        boolean behindBars = Build.ruleHolds(35)
            || (flags & (View.SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN | View.SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION)) != 0;
        check(behindBars == (Build.VERSION.SDK_INT >= 21),
              "the window lies behind the system bars from API 21 on, and only there (flags 0x"
                  + Integer.toHexString(flags) + ")");
        if (!behindBars) {
            check(!content.hasInsetsListener(), "no insets are asked for before API 21");
            return;
        }
        check(content.hasInsetsListener(), "the content is padded for the system bars: it would lie under them");
        int titleTop = title.getPaddingTop();
        int barBottom = bar.getPaddingBottom();
        // Portrait: the status bar with a cutout in it, a gesture bar at the bottom.
        WindowInsets portrait = new WindowInsets(android.graphics.Insets.of(0, 48, 0, 96),
                                                 android.graphics.Insets.of(0, 60, 0, 0));
        int cutoutTop = Build.VERSION.SDK_INT >= 28 ? 60 : 48;
        content.dispatchApplyWindowInsets(portrait);
        expectPadding(content, title, bar, 0, titleTop + cutoutTop, 0, barBottom + 96, "portrait");
        // Turned to landscape (the activity handles it itself): the navigation bar on the right, the cutout on the
        // left.
        WindowInsets landscape = new WindowInsets(android.graphics.Insets.of(0, 48, 96, 0),
                                                  android.graphics.Insets.of(80, 0, 0, 0));
        content.dispatchApplyWindowInsets(landscape);
        expectPadding(content, title, bar, Build.VERSION.SDK_INT >= 28 ? 80 : 0, titleTop + 48, 96, barBottom,
                      "landscape");
        content.dispatchApplyWindowInsets(portrait);
        expectPadding(content, title, bar, 0, titleTop + cutoutTop, 0, barBottom + 96, "portrait again");
        View background = view("background");
        check(background.getPaddingLeft() == 0 && background.getPaddingTop() == 0 && background.getPaddingRight() == 0
                  && background.getPaddingBottom() == 0,
              "the background picture stays full-bleed");
    }

    private void expectPadding(View content, View title, View bar, int left, int top, int right, int barBottom,
                               String what)
    {
        check(content.getPaddingLeft() == left && content.getPaddingRight() == right,
              what + ": the content's sides are padded " + content.getPaddingLeft() + " and " + content.getPaddingRight()
                  + ", expected " + left + " and " + right);
        check(title.getPaddingTop() == top, what + ": the title lies under the status bar or cutout: padded "
              + title.getPaddingTop() + " at the top, expected " + top);
        check(bar.getPaddingBottom() == barBottom, what + ": the buttons lie under the navigation bar: padded "
              + bar.getPaddingBottom() + " at the bottom, expected " + barBottom);
    }

    // The system's media controls (the lock screen, the shade) show the music, the app and a seek bar from the
    // session alone.
    private void controls() throws Exception
    {
        start();
        int first = nextPlayable(0);
        tapRow(first);
        MediaPlayer playing = latestPlayer();
        int duration = playing.getDuration();
        MediaMetadata metadata = session().metadata();
        check(metadata.getString(MediaMetadata.METADATA_KEY_TITLE).equals(musics.get(first).name),
              "the controls name the music: " + metadata.getString(MediaMetadata.METADATA_KEY_TITLE));
        check(title.equals(metadata.getString(MediaMetadata.METADATA_KEY_ARTIST)),
              "the controls name the app on their second line: " + metadata.getString(MediaMetadata.METADATA_KEY_ARTIST));
        check(metadata.getLong(MediaMetadata.METADATA_KEY_DURATION) == duration,
              "the controls know the music's length: " + metadata.getLong(MediaMetadata.METADATA_KEY_DURATION));
        activity.performStop();
        Handler.settle();
        check(session().seekFromControls(duration / 2), "the controls offer a seek bar");
        check(playing.getCurrentPosition() == duration / 2, "the seek bar seeks to " + playing.getCurrentPosition()
              + ", expected " + duration / 2);
        check(session().state().getPosition() == duration / 2, "the session tells the new position: "
              + session().state().getPosition());
        expectPlaying(first);
    }

    private void expectFocusAskedInForeground()
    {
        check(audio.refusedOutOfSight() == 0, "the audio focus was asked for out of sight without a service in the "
              + "foreground, and refused " + audio.refusedOutOfSight() + " times");
    }

    // The player catches what the system throws at it; the harness still sees it.
    private void expectNothingRefused()
    {
        check(Device.get().refusals().isEmpty(), "the system refused: " + Device.get().refusals());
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
        expectIconSize(bitmap, music.icon, index);
        TextView text = (TextView) row.findViewById(id("@id/row_name"));
        boolean looksMarked = row.backgroundColor() != 0 && text.getTypeface() == Typeface.DEFAULT_BOLD;
        boolean looksPlain = row.backgroundColor() == 0 && text.getTypeface() != Typeface.DEFAULT_BOLD;
        check(marked ? looksMarked : looksPlain, "row " + index + (marked ? " is not marked" : " is marked"));
    }

    private void expectPlaying(int index) throws IOException
    {
        expectNothingRefused();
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
        check(playing.wakeMode() == 1, "the processor stays awake while the music plays");
        expectNotification(index, true);
        if (Build.VERSION.SDK_INT >= 21) {
            check(session().isActive() && session().state().getState() == PlaybackState.STATE_PLAYING,
                  "the media session plays");
        } else {
            check(audio.mediaButtonReceiver() != null, "the media buttons come to the player");
            RemoteControlClient remote = audio.remoteControlClient();
            check(remote != null && remote.state() == RemoteControlClient.PLAYSTATE_PLAYING,
                  "the lock screen shows the music playing");
            check(music.name.equals(remote.metadata(RemoteControlClient.METADATA_KEY_TITLE))
                      && title.equals(remote.metadata(RemoteControlClient.METADATA_KEY_ALBUM)),
                  "the lock screen names the music and the app: " + remote.metadata(RemoteControlClient.METADATA_KEY_TITLE));
            check(remote.flags() == 0xbd, "the lock screen offers previous, play, pause, next and stop");
        }
    }

    private void expectPaused(int index)
    {
        expectNothingRefused();
        MediaPlayer playing = latestPlayer();
        check(playing.state() == MediaPlayer.State.PAUSED, "music " + index + " is paused: " + playing.state());
        check(text("now_playing").equals(musics.get(index).name), "the paused music stays named");
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PLAY, "a paused music offers play");
        expectNotification(index, false);
        if (Build.VERSION.SDK_INT >= 21) {
            check(session().state().getState() == PlaybackState.STATE_PAUSED, "the media session is paused");
        } else {
            check(audio.remoteControlClient().state() == RemoteControlClient.PLAYSTATE_PAUSED,
                  "the lock screen shows the music paused");
        }
    }

    // The service and its notification: in the foreground while a music plays, out of it with the notification
    // kept while paused.
    private Notification expectNotification(int index, boolean playing)
    {
        Service service = Device.get().service();
        check(service != null, "the playback service runs");
        check(service.isForeground() == playing, playing ? "the service runs in the foreground while music plays"
                                                         : "the service leaves the foreground while paused");
        Notification shown = notifications().get(NOTIFICATION);
        check(shown != null, "the notification shows");
        check(musics.get(index).name.contentEquals(shown.title()), "the notification names \"" + shown.title()
              + "\", expected \"" + musics.get(index).name + "\"");
        check(title.contentEquals(shown.text()), "the notification names the app \"" + shown.text() + "\"");
        check(shown.ongoing() == playing, "the notification can be swiped away only while paused");
        check(shown.icon != 0, "the notification has its small icon");
        check(shown.deleteIntent != null && shown.deleteIntent.startsService(), "swiping the notification stops");
        return shown;
    }

    private void expectNoService()
    {
        Handler.settle();
        check(Device.get().service() == null, "the service has stopped");
        check(notifications().isEmpty(), "the notification has gone: " + notifications());
    }

    private java.util.Map<Integer, Notification> notifications()
    {
        return Device.get().notifications().shown();
    }

    private MediaSession session()
    {
        List<MediaSession> sessions = MediaSession.sessions();
        check(sessions.size() == 1, "the player has one media session, not " + sessions.size());
        return sessions.get(0);
    }

    // An icon is decoded to cover the row's 96 pixels (48 dp at density 2) and no more than twice that, unless
    // the picture is smaller.
    private void expectIconSize(Bitmap bitmap, String asset, int index)
    {
        int width;
        int height;
        try (java.io.InputStream in = assets.open(asset)) {
            java.awt.image.BufferedImage image = javax.imageio.ImageIO.read(in);
            width = image.getWidth();
            height = image.getHeight();
        } catch (IOException e) {
            throw new AssertionError(e);
        }
        int side = Math.min(bitmap.getWidth(), bitmap.getHeight());
        int original = Math.min(width, height);
        boolean fits = original <= ICON_SIZE ? side == original : side >= ICON_SIZE && side < 2 * ICON_SIZE;
        check(fits, "row " + index + " icon of " + width + "x" + height + " decoded at " + bitmap.getWidth() + "x"
              + bitmap.getHeight() + " for a row of " + ICON_SIZE + " pixels");
    }

    private void expectStopped()
    {
        expectStopped(resources.getString(id("@string/idle")));
    }

    // What the bar offers when stopped by the user: to go on with a music at a position.
    private String offer(int index, int msec)
    {
        return resources.getString(id("@string/go_on")) + " " + musics.get(index).name + ", " + time(msec);
    }

    private void expectStopped(String bar)
    {
        for (MediaPlayer player : MediaPlayer.created()) {
            check(player.state() == MediaPlayer.State.END, "no player is left when stopped: " + player.state());
        }
        check(text("now_playing").equals(bar), "the bar reads \"" + text("now_playing") + "\", expected \"" + bar
              + "\"");
        check(!view("seek").isEnabled(), "the seek bar is disabled when stopped");
        check(((ImageButton) view("play")).resource() == IC_MEDIA_PLAY, "stopped, the button offers play");
        check(Handler.pending() == 0, "no ticker runs when stopped");
        check(!audio.held(), "no audio focus is held when stopped");
        check(Device.get().receiversFor(AudioManager.ACTION_AUDIO_BECOMING_NOISY) == 0,
              "no receiver for unplugged headphones when stopped");
        expectMarkedRow(-1);
        expectNoService();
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
        device = new Device(assets, resources, label, permissions);
        audio = device.audio();
        newActivity();
        check(assets.openStreams() == 0, "musics.xml and the pictures are closed after start");
    }

    // The system creates the screen and shows it.
    private void newActivity() throws Exception
    {
        activity = (Activity) player.loadClass(ACTIVITY).getConstructor().newInstance();
        activity.attach(label);
        activity.performCreate(null);
        activity.performStart();
        Handler.settle();
    }

    // The system ends the process and the user starts the app again.
    private void restartProcess() throws Exception
    {
        for (MediaPlayer old : MediaPlayer.created()) {
            old.release();
        }
        device.restartProcess();
        audio = device.audio();
        MediaSession.sessions().clear();
        loadEveryClass();
        newActivity();
    }

    private void tapRow(int index)
    {
        tapRow(index, true);
    }

    private void tapRow(int index, boolean settle)
    {
        ListView list = (ListView) view("list");
        View row = list.getAdapter().getView(index, null, list);
        check(list.performItemClick(row, index, index), "the list takes taps");
        if (settle) {
            Handler.settle();
        }
    }

    // A media button pressed and let go; false when no app took it.
    private boolean mediaKey(int code) throws Exception
    {
        boolean taken = false;
        for (int action : new int[] { KeyEvent.ACTION_DOWN, KeyEvent.ACTION_UP }) {
            Intent intent = new Intent(Intent.ACTION_MEDIA_BUTTON).putExtra(Intent.EXTRA_KEY_EVENT,
                                                                             new KeyEvent(action, code));
            if (Build.VERSION.SDK_INT >= 21) {
                taken = MediaSession.dispatchMediaButton(intent);
            } else {
                ComponentName receiver = audio.mediaButtonReceiver();
                if (receiver != null) {
                    ((BroadcastReceiver) receiver.component().getConstructor().newInstance())
                        .onReceive(device.application(), intent);
                    taken = true;
                }
            }
        }
        Handler.settle();
        return taken;
    }

    // An action of the notification.
    private void click(Notification notification, int action)
    {
        PendingIntent intent = notification.actions().get(action).actionIntent;
        intent.send();
        Handler.settle();
    }

    private void click(String button)
    {
        View view = view(button);
        check(view.getVisibility() == View.VISIBLE && view.isEnabled(), button + " can be pressed");
        check(view.performClick(), button + " reacts to a press");
        Handler.settle();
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

    // Loads and links every class of the translated player in a class loader of its own, so that the verifier
    // checks each one.
    private void loadEveryClass() throws IOException, ClassNotFoundException
    {
        ClassLoader loader = new URLClassLoader(new URL[] { jar.toURI().toURL() },
                                                PlayerHarness.class.getClassLoader());
        player = loader;
        loaded.clear();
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
            case "target" -> Build.setTarget(Integer.parseInt(value));
            case "permission" -> permissions.add(value);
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
