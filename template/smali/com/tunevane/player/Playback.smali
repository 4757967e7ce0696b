# Playback of the app's musics, one per process and shared by the screen, the service, the media session and
# the receivers: the music goes on while the screen is closed, recreated or in the background. It reads the
# list from assets/musics.xml, prepares each music asynchronously (a music that cannot be played is announced
# and skipped one callback at a time, never in a loop on the main thread), holds the audio focus while it
# plays, pauses when the headphones are unplugged, keeps the service in the foreground while music plays and
# remembers the music and position that played last.
.class final Lcom/tunevane/player/Playback;
.super Ljava/lang/Object;

.implements Landroid/media/MediaPlayer$OnPreparedListener;
.implements Landroid/media/MediaPlayer$OnCompletionListener;
.implements Landroid/media/MediaPlayer$OnErrorListener;
.implements Landroid/media/AudioManager$OnAudioFocusChangeListener;

.field private static instance:Lcom/tunevane/player/Playback;

.field context:Landroid/content/Context;
.field musics:Ljava/util/ArrayList;
.field appName:Ljava/lang/String;
.field private audio:Landroid/media/AudioManager;
.field private prefs:Landroid/content/SharedPreferences;
.field private receiver:Lcom/tunevane/player/PlaybackReceiver;
.field private session:Ljava/lang/Object;
.field private remote:Landroid/media/RemoteControlClient;
.field private player:Landroid/media/MediaPlayer;
.field current:I
.field private prepared:Z
.field private startWhenPrepared:Z
.field private seekWhenPrepared:I
.field private direction:I
.field private origin:I
.field private pausedByFocus:Z
.field private ducked:Z
.field private noisyRegistered:Z
.field private service:Lcom/tunevane/player/PlaybackService;
.field private starting:Z
.field private foreground:Z
.field private screen:Lcom/tunevane/player/PlayerActivity;
.field private toast:Landroid/widget/Toast;
.field resumeIndex:I
.field resumePosition:I

.method static get(Landroid/content/Context;)Lcom/tunevane/player/Playback;
    .locals 2
    sget-object v0, Lcom/tunevane/player/Playback;->instance:Lcom/tunevane/player/Playback;
    if-nez v0, :have
    invoke-virtual {p0}, Landroid/content/Context;->getApplicationContext()Landroid/content/Context;
    move-result-object v1
    if-nez v1, :application
    move-object v1, p0
    :application
    new-instance v0, Lcom/tunevane/player/Playback;
    invoke-direct {v0, v1}, Lcom/tunevane/player/Playback;-><init>(Landroid/content/Context;)V
    sput-object v0, Lcom/tunevane/player/Playback;->instance:Lcom/tunevane/player/Playback;
    :have
    return-object v0
.end method

.method private constructor <init>(Landroid/content/Context;)V
    .locals 2
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    new-instance v0, Ljava/util/ArrayList;
    invoke-direct {v0}, Ljava/util/ArrayList;-><init>()V
    iput-object v0, p0, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    const/4 v0, -0x1
    iput v0, p0, Lcom/tunevane/player/Playback;->current:I
    iput v0, p0, Lcom/tunevane/player/Playback;->origin:I
    iput v0, p0, Lcom/tunevane/player/Playback;->resumeIndex:I
    const/4 v0, 0x1
    iput v0, p0, Lcom/tunevane/player/Playback;->direction:I
    const-string v0, "audio"    # Context.AUDIO_SERVICE
    invoke-virtual {p1, v0}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v0
    check-cast v0, Landroid/media/AudioManager;
    iput-object v0, p0, Lcom/tunevane/player/Playback;->audio:Landroid/media/AudioManager;
    new-instance v0, Lcom/tunevane/player/PlaybackReceiver;
    invoke-direct {v0}, Lcom/tunevane/player/PlaybackReceiver;-><init>()V
    iput-object v0, p0, Lcom/tunevane/player/Playback;->receiver:Lcom/tunevane/player/PlaybackReceiver;
    const-string v0, "player"
    const/4 v1, 0x0    # Context.MODE_PRIVATE
    invoke-virtual {p1, v0, v1}, Landroid/content/Context;->getSharedPreferences(Ljava/lang/String;I)Landroid/content/SharedPreferences;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/Playback;->prefs:Landroid/content/SharedPreferences;
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->loadMusics()Ljava/lang/String;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/Playback;->appName:Ljava/lang/String;
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->recall()V
    return-void
.end method

# Reads assets/musics.xml into the music list and answers the root's ApplicationName (null when absent).
# A damaged file keeps the musics read before the damage.
.method private loadMusics()Ljava/lang/String;
    .locals 9
    # v0 stream, v1 parser, v2 application name, v3 event, v4 text of the open music element,
    # v5 its display name, v6 its icon, v7 v8 scratch
    const/4 v0, 0x0
    const/4 v2, 0x0
    const/4 v4, 0x0
    const/4 v5, 0x0
    const/4 v6, 0x0
    :try_start
    iget-object v7, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    invoke-virtual {v7}, Landroid/content/Context;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v7
    const-string v8, "musics.xml"
    invoke-virtual {v7, v8}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    invoke-static {}, Landroid/util/Xml;->newPullParser()Lorg/xmlpull/v1/XmlPullParser;
    move-result-object v1
    const/4 v7, 0x0
    invoke-interface {v1, v0, v7}, Lorg/xmlpull/v1/XmlPullParser;->setInput(Ljava/io/InputStream;Ljava/lang/String;)V
    invoke-interface {v1}, Lorg/xmlpull/v1/XmlPullParser;->getEventType()I
    move-result v3

    :next_event
    const/4 v7, 0x1    # END_DOCUMENT
    if-eq v3, v7, :end_document
    const/4 v7, 0x2    # START_TAG
    if-ne v3, v7, :not_start
    invoke-interface {v1}, Lorg/xmlpull/v1/XmlPullParser;->getName()Ljava/lang/String;
    move-result-object v7
    const-string v8, "musics"
    invoke-virtual {v8, v7}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v8
    if-eqz v8, :not_root
    const/4 v7, 0x0
    const-string v8, "ApplicationName"
    invoke-interface {v1, v7, v8}, Lorg/xmlpull/v1/XmlPullParser;->getAttributeValue(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v2
    goto :advance
    :not_root
    const-string v8, "music"
    invoke-virtual {v8, v7}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v8
    if-eqz v8, :advance
    const/4 v7, 0x0
    const-string v8, "musicName"
    invoke-interface {v1, v7, v8}, Lorg/xmlpull/v1/XmlPullParser;->getAttributeValue(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v5
    const-string v8, "musicIcon"
    invoke-interface {v1, v7, v8}, Lorg/xmlpull/v1/XmlPullParser;->getAttributeValue(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v6
    new-instance v4, Ljava/lang/StringBuilder;
    invoke-direct {v4}, Ljava/lang/StringBuilder;-><init>()V
    goto :advance

    :not_start
    const/4 v7, 0x4    # TEXT, which next() also reports for a CDATA section
    if-ne v3, v7, :not_text
    if-eqz v4, :advance
    invoke-interface {v1}, Lorg/xmlpull/v1/XmlPullParser;->getText()Ljava/lang/String;
    move-result-object v7
    invoke-virtual {v4, v7}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    goto :advance

    :not_text
    const/4 v7, 0x3    # END_TAG
    if-ne v3, v7, :advance
    if-eqz v4, :advance
    invoke-interface {v1}, Lorg/xmlpull/v1/XmlPullParser;->getName()Ljava/lang/String;
    move-result-object v7
    const-string v8, "music"
    invoke-virtual {v8, v7}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v8
    if-eqz v8, :advance
    invoke-virtual {v4}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v7
    invoke-direct {p0, v7, v5, v6}, Lcom/tunevane/player/Playback;->addMusic(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V
    const/4 v4, 0x0

    :advance
    invoke-interface {v1}, Lorg/xmlpull/v1/XmlPullParser;->next()I
    move-result v3
    goto :next_event
    :end_document
    nop
    :try_end
    .catchall {:try_start .. :try_end} :read
    :read
    invoke-static {v0}, Lcom/tunevane/player/MusicAdapter;->closeQuietly(Ljava/io/InputStream;)V
    return-object v2
.end method

# Appends one music; one without a file name is left out, one without a display name shows its file name.
.method private addMusic(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V
    .locals 2
    invoke-virtual {p1}, Ljava/lang/String;->trim()Ljava/lang/String;
    move-result-object p1
    invoke-virtual {p1}, Ljava/lang/String;->length()I
    move-result v0
    if-eqz v0, :skip
    if-eqz p2, :unnamed
    invoke-virtual {p2}, Ljava/lang/String;->trim()Ljava/lang/String;
    move-result-object v0
    invoke-virtual {v0}, Ljava/lang/String;->length()I
    move-result v0
    if-nez v0, :named
    :unnamed
    move-object p2, p1
    :named
    if-nez p3, :has_icon
    const-string p3, ""
    :has_icon
    invoke-virtual {p3}, Ljava/lang/String;->trim()Ljava/lang/String;
    move-result-object p3
    iget-object v0, p0, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    new-instance v1, Lcom/tunevane/player/Music;
    invoke-direct {v1, p1, p2, p3}, Lcom/tunevane/player/Music;-><init>(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V
    invoke-virtual {v0, v1}, Ljava/util/ArrayList;->add(Ljava/lang/Object;)Z
    :skip
    return-void
.end method

# The app's name for the notification and the lock screen: ApplicationName, else the app's label.
.method label()Ljava/lang/CharSequence;
    .locals 3
    iget-object v0, p0, Lcom/tunevane/player/Playback;->appName:Ljava/lang/String;
    if-eqz v0, :no_name
    invoke-virtual {v0}, Ljava/lang/String;->trim()Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v1}, Ljava/lang/String;->length()I
    move-result v1
    if-eqz v1, :no_name
    return-object v0
    :no_name
    const-string v0, ""
    :try_start
    iget-object v1, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    invoke-virtual {v1}, Landroid/content/Context;->getApplicationInfo()Landroid/content/pm/ApplicationInfo;
    move-result-object v2
    invoke-virtual {v1}, Landroid/content/Context;->getPackageManager()Landroid/content/pm/PackageManager;
    move-result-object v1
    invoke-virtual {v2, v1}, Landroid/content/pm/PackageItemInfo;->loadLabel(Landroid/content/pm/PackageManager;)Ljava/lang/CharSequence;
    move-result-object v0
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-object v0
.end method

.method name(I)Ljava/lang/String;
    .locals 1
    iget-object v0, p0, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    invoke-virtual {v0, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v0
    check-cast v0, Lcom/tunevane/player/Music;
    iget-object v0, v0, Lcom/tunevane/player/Music;->name:Ljava/lang/String;
    return-object v0
.end method

# The screen that shows the playback (null: none); it is told of every change.
.method setScreen(Lcom/tunevane/player/PlayerActivity;)V
    .locals 0
    iput-object p1, p0, Lcom/tunevane/player/Playback;->screen:Lcom/tunevane/player/PlayerActivity;
    return-void
.end method

.method leaveScreen(Lcom/tunevane/player/PlayerActivity;)V
    .locals 1
    iget-object v0, p0, Lcom/tunevane/player/Playback;->screen:Lcom/tunevane/player/PlayerActivity;
    if-ne v0, p1, :done
    const/4 v0, 0x0
    iput-object v0, p0, Lcom/tunevane/player/Playback;->screen:Lcom/tunevane/player/PlayerActivity;
    :done
    return-void
.end method

# True while a music plays or is being prepared to play.
.method playing()Z
    .locals 3
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    const/4 v1, 0x0
    if-eqz v0, :done
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    iget-boolean v2, p0, Lcom/tunevane/player/Playback;->prepared:Z
    if-eqz v2, :done
    const/4 v1, 0x0
    :try_start
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->isPlaying()Z
    move-result v1
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return v1
.end method

.method position()I
    .locals 2
    iget v0, p0, Lcom/tunevane/player/Playback;->seekWhenPrepared:I
    iget-object v1, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-eqz v1, :done
    iget-boolean v0, p0, Lcom/tunevane/player/Playback;->prepared:Z
    if-nez v0, :ask
    iget v0, p0, Lcom/tunevane/player/Playback;->seekWhenPrepared:I
    return v0
    :ask
    const/4 v0, 0x0
    :try_start
    invoke-virtual {v1}, Landroid/media/MediaPlayer;->getCurrentPosition()I
    move-result v0
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    if-gez v0, :known
    const/4 v0, 0x0
    :known
    return v0
.end method

.method duration()I
    .locals 2
    const/4 v0, 0x0
    iget-object v1, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-eqz v1, :done
    iget-boolean v0, p0, Lcom/tunevane/player/Playback;->prepared:Z
    if-eqz v0, :done
    const/4 v0, 0x0
    :try_start
    invoke-virtual {v1}, Landroid/media/MediaPlayer;->getDuration()I
    move-result v0
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    if-gez v0, :known
    const/4 v0, 0x0
    :known
    return v0
.end method

.method seekTo(I)V
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->prepared:Z
    if-nez v1, :seek
    iput p1, p0, Lcom/tunevane/player/Playback;->seekWhenPrepared:I
    return-void
    :seek
    :try_start
    invoke-virtual {v0, p1}, Landroid/media/MediaPlayer;->seekTo(I)V
    :try_end
    .catchall {:try_start .. :try_end} :sought
    :sought
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V
    :done
    return-void
.end method

# What the user asks for.

# Plays the music at index, or the first one after it (before it, going backwards) that can be played.
.method play(II)V
    .locals 3
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->releasePlayer()V
    const/4 v0, -0x1
    iput v0, p0, Lcom/tunevane/player/Playback;->resumeIndex:I
    iput p2, p0, Lcom/tunevane/player/Playback;->direction:I
    iget-object v0, p0, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    invoke-virtual {v0}, Ljava/util/ArrayList;->size()I
    move-result v0
    :try_next
    if-gez p1, :not_before_first
    # going backwards, none before could be played: the music we came from starts again
    const/4 v1, -0x1
    if-ne p2, v1, :stop
    iget p1, p0, Lcom/tunevane/player/Playback;->origin:I
    const/4 p2, 0x1
    iput p2, p0, Lcom/tunevane/player/Playback;->direction:I
    goto :try_next
    :not_before_first
    if-ge p1, v0, :stop
    invoke-direct {p0, p1}, Lcom/tunevane/player/Playback;->startMusic(I)Z
    move-result v1
    if-eqz v1, :failed
    return-void
    :failed
    invoke-direct {p0, p1}, Lcom/tunevane/player/Playback;->showCannotPlay(I)V
    add-int/2addr p1, p2
    goto :try_next
    :stop
    # the list has played to its end: there is nothing to go on with next time
    const/4 v1, 0x1
    invoke-virtual {p0, v1}, Lcom/tunevane/player/Playback;->stop(Z)V
    return-void
.end method

# Pauses or resumes; when stopped, goes on with the music that played last, else plays the list from its start.
.method toggle()V
    .locals 1
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v0
    if-eqz v0, :resume
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->pause()V
    return-void
    :resume
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->resume()V
    return-void
.end method

.method resume()V
    .locals 3
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-nez v0, :have_player
    iget v1, p0, Lcom/tunevane/player/Playback;->resumeIndex:I
    iget v2, p0, Lcom/tunevane/player/Playback;->resumePosition:I
    if-gez v1, :remembered
    const/4 v1, 0x0
    const/4 v2, 0x0
    :remembered
    const/4 v0, 0x1
    invoke-virtual {p0, v1, v0}, Lcom/tunevane/player/Playback;->play(II)V
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    if-ne v0, v1, :done
    iput v2, p0, Lcom/tunevane/player/Playback;->seekWhenPrepared:I
    :done
    return-void
    :have_player
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->prepared:Z
    if-nez v1, :start
    const/4 v1, 0x1
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V
    return-void
    :start
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->startPlayer()V
    return-void
.end method

.method pause()V
    .locals 1
    const/4 v0, 0x0
    invoke-direct {p0, v0}, Lcom/tunevane/player/Playback;->pause(Z)V
    return-void
.end method

# Paused for a passing loss of the audio focus (byFocus), the music goes on when the focus comes back, and the
# service stays in the foreground meanwhile: out of sight it could not go back there by itself from API 31.
.method private pause(Z)V
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    iput-boolean p1, p0, Lcom/tunevane/player/Playback;->pausedByFocus:Z
    const/4 v1, 0x0
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->prepared:Z
    if-eqz v1, :paused
    :try_start
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->isPlaying()Z
    move-result v1
    if-eqz v1, :paused
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->pause()V
    :try_end
    .catchall {:try_start .. :try_end} :paused
    :paused
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->unregisterNoisy()V
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->remember()V
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V
    :done
    return-void
.end method

.method next()V
    .locals 2
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    if-ltz v0, :done
    add-int/lit8 v0, v0, 0x1
    iget-object v1, p0, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    invoke-virtual {v1}, Ljava/util/ArrayList;->size()I
    move-result v1
    if-ge v0, v1, :done
    const/4 v1, 0x1
    invoke-virtual {p0, v0, v1}, Lcom/tunevane/player/Playback;->play(II)V
    :done
    return-void
.end method

# Back to the start of the playing music once it has played three seconds, else to the music before, passing
# backwards over musics that cannot be played; the first music, or one with none playable before it, starts
# again.
.method previous()V
    .locals 3
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    if-ltz v0, :done
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->position()I
    move-result v1
    const/16 v2, 0xbb8    # 3 s
    if-gt v1, v2, :restart
    if-eqz v0, :restart
    iput v0, p0, Lcom/tunevane/player/Playback;->origin:I
    add-int/lit8 v1, v0, -0x1
    const/4 v2, -0x1
    invoke-virtual {p0, v1, v2}, Lcom/tunevane/player/Playback;->play(II)V
    return-void
    :restart
    const/4 v2, 0x1
    invoke-virtual {p0, v0, v2}, Lcom/tunevane/player/Playback;->play(II)V
    :done
    return-void
.end method

# Stops playback: the player and the audio focus are given back, the notification goes and the service ends.
# Unless told to forget, the music and its position are kept to be offered next time.
.method stop(Z)V
    .locals 3
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    if-ltz v0, :clean
    if-eqz p1, :keep
    const/4 v1, -0x1
    const/4 v2, 0x0
    invoke-direct {p0, v1, v2}, Lcom/tunevane/player/Playback;->save(II)V
    iput v1, p0, Lcom/tunevane/player/Playback;->resumeIndex:I
    goto :clean
    :keep
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->position()I
    move-result v1
    invoke-direct {p0, v0, v1}, Lcom/tunevane/player/Playback;->save(II)V
    iput v0, p0, Lcom/tunevane/player/Playback;->resumeIndex:I
    iput v1, p0, Lcom/tunevane/player/Playback;->resumePosition:I
    :clean
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->releasePlayer()V
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->abandonFocus()V
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->unregisterNoisy()V
    const/4 v0, -0x1
    iput v0, p0, Lcom/tunevane/player/Playback;->current:I
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V
    return-void
.end method

# A key of a headset, a Bluetooth device or the lock screen.
.method handleKey(I)V
    .locals 1
    sparse-switch p1, :keys
    return-void
    :toggle
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->toggle()V
    return-void
    :play
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->resume()V
    return-void
    :pause
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->pause()V
    return-void
    :next
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->next()V
    return-void
    :previous
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->previous()V
    return-void
    :stop
    const/4 v0, 0x0
    invoke-virtual {p0, v0}, Lcom/tunevane/player/Playback;->stop(Z)V
    return-void
    :keys
    .sparse-switch
        0x4f -> :toggle      # KeyEvent.KEYCODE_HEADSETHOOK
        0x55 -> :toggle      # KEYCODE_MEDIA_PLAY_PAUSE
        0x56 -> :stop        # KEYCODE_MEDIA_STOP
        0x57 -> :next        # KEYCODE_MEDIA_NEXT
        0x58 -> :previous    # KEYCODE_MEDIA_PREVIOUS
        0x7e -> :play        # KEYCODE_MEDIA_PLAY
        0x7f -> :pause       # KEYCODE_MEDIA_PAUSE
    .end sparse-switch
.end method

# From API 33 the notification needs the user's leave: asked for once, at the first play from the screen.
# Playback works whatever the answer (the system shows a media session's notification all the same).
.method askNotifications(Landroid/app/Activity;)V
    .locals 4
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x21
    if-lt v0, v1, :done
    :try_start
    iget-object v0, p0, Lcom/tunevane/player/Playback;->prefs:Landroid/content/SharedPreferences;
    const-string v1, "asked_notifications"
    const/4 v2, 0x0
    invoke-interface {v0, v1, v2}, Landroid/content/SharedPreferences;->getBoolean(Ljava/lang/String;Z)Z
    move-result v2
    if-nez v2, :done
    invoke-interface {v0}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v0
    const/4 v2, 0x1
    invoke-interface {v0, v1, v2}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    invoke-interface {v0}, Landroid/content/SharedPreferences$Editor;->apply()V
    invoke-static {p1}, Lcom/tunevane/player/Api33;->askNotifications(Landroid/app/Activity;)V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

# Saves the music and position now playing, so that a killed process offers them at the next start.
.method remember()V
    .locals 2
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    if-ltz v0, :done
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->position()I
    move-result v1
    invoke-direct {p0, v0, v1}, Lcom/tunevane/player/Playback;->save(II)V
    :done
    return-void
.end method

# Index -1 forgets.
.method private save(II)V
    .locals 4
    :try_start
    iget-object v0, p0, Lcom/tunevane/player/Playback;->prefs:Landroid/content/SharedPreferences;
    invoke-interface {v0}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v0
    const-string v1, "music"
    const-string v2, "position"
    if-gez p1, :keep
    invoke-interface {v0, v1}, Landroid/content/SharedPreferences$Editor;->remove(Ljava/lang/String;)Landroid/content/SharedPreferences$Editor;
    invoke-interface {v0, v2}, Landroid/content/SharedPreferences$Editor;->remove(Ljava/lang/String;)Landroid/content/SharedPreferences$Editor;
    goto :apply
    :keep
    iget-object v3, p0, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    invoke-virtual {v3, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v3
    check-cast v3, Lcom/tunevane/player/Music;
    iget-object v3, v3, Lcom/tunevane/player/Music;->file:Ljava/lang/String;
    invoke-interface {v0, v1, v3}, Landroid/content/SharedPreferences$Editor;->putString(Ljava/lang/String;Ljava/lang/String;)Landroid/content/SharedPreferences$Editor;
    invoke-interface {v0, v2, p2}, Landroid/content/SharedPreferences$Editor;->putInt(Ljava/lang/String;I)Landroid/content/SharedPreferences$Editor;
    :apply
    invoke-interface {v0}, Landroid/content/SharedPreferences$Editor;->apply()V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

# The music saved last, when the list still holds it, becomes the offer to go on with.
.method private recall()V
    .locals 6
    :try_start
    iget-object v0, p0, Lcom/tunevane/player/Playback;->prefs:Landroid/content/SharedPreferences;
    const-string v1, "music"
    const/4 v2, 0x0
    invoke-interface {v0, v1, v2}, Landroid/content/SharedPreferences;->getString(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v1
    if-eqz v1, :done
    const-string v2, "position"
    const/4 v3, 0x0
    invoke-interface {v0, v2, v3}, Landroid/content/SharedPreferences;->getInt(Ljava/lang/String;I)I
    move-result v3
    iget-object v0, p0, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    invoke-virtual {v0}, Ljava/util/ArrayList;->size()I
    move-result v2
    const/4 v4, 0x0
    :loop
    if-ge v4, v2, :done
    invoke-virtual {v0, v4}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v5
    check-cast v5, Lcom/tunevane/player/Music;
    iget-object v5, v5, Lcom/tunevane/player/Music;->file:Ljava/lang/String;
    invoke-virtual {v1, v5}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v5
    if-eqz v5, :step
    iput v4, p0, Lcom/tunevane/player/Playback;->resumeIndex:I
    if-gez v3, :position
    const/4 v3, 0x0
    :position
    iput v3, p0, Lcom/tunevane/player/Playback;->resumePosition:I
    goto :done
    :step
    add-int/lit8 v4, v4, 0x1
    goto :loop
    :done
    nop
    :try_end
    .catchall {:try_start .. :try_end} :out
    :out
    return-void
.end method

# The player.

# Opens the music at index and starts preparing it; false, with nothing left open, when it cannot be opened.
.method private startMusic(I)Z
    .locals 9
    # v0 asset descriptor, v1 player, v2 .. v7 the arguments of setDataSource (player, descriptor, offset,
    # length), later scratch
    const/4 v0, 0x0
    const/4 v1, 0x0
    :try_start
    iget-object v2, p0, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    invoke-virtual {v2, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v2
    check-cast v2, Lcom/tunevane/player/Music;
    iget-object v2, v2, Lcom/tunevane/player/Music;->file:Ljava/lang/String;
    iget-object v3, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    invoke-virtual {v3}, Landroid/content/Context;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v3
    invoke-virtual {v3, v2}, Landroid/content/res/AssetManager;->openFd(Ljava/lang/String;)Landroid/content/res/AssetFileDescriptor;
    move-result-object v0
    # constructed in v2 first: the handler below must never see an unconstructed player in v1
    new-instance v2, Landroid/media/MediaPlayer;
    invoke-direct {v2}, Landroid/media/MediaPlayer;-><init>()V
    move-object v1, v2
    invoke-virtual {v0}, Landroid/content/res/AssetFileDescriptor;->getFileDescriptor()Ljava/io/FileDescriptor;
    move-result-object v3
    invoke-virtual {v0}, Landroid/content/res/AssetFileDescriptor;->getStartOffset()J
    move-result-wide v4
    invoke-virtual {v0}, Landroid/content/res/AssetFileDescriptor;->getLength()J
    move-result-wide v6
    invoke-virtual/range {v2 .. v7}, Landroid/media/MediaPlayer;->setDataSource(Ljava/io/FileDescriptor;JJ)V
    invoke-virtual {v0}, Landroid/content/res/AssetFileDescriptor;->close()V
    const/4 v0, 0x0
    invoke-virtual {v1, p0}, Landroid/media/MediaPlayer;->setOnPreparedListener(Landroid/media/MediaPlayer$OnPreparedListener;)V
    invoke-virtual {v1, p0}, Landroid/media/MediaPlayer;->setOnCompletionListener(Landroid/media/MediaPlayer$OnCompletionListener;)V
    invoke-virtual {v1, p0}, Landroid/media/MediaPlayer;->setOnErrorListener(Landroid/media/MediaPlayer$OnErrorListener;)V
    # the processor stays awake while the music plays, so that the next one starts with the screen off
    iget-object v2, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    const/4 v3, 0x1    # PowerManager.PARTIAL_WAKE_LOCK
    invoke-virtual {v1, v2, v3}, Landroid/media/MediaPlayer;->setWakeMode(Landroid/content/Context;I)V
    invoke-virtual {v1}, Landroid/media/MediaPlayer;->prepareAsync()V
    :try_end
    .catchall {:try_start .. :try_end} :failed

    iput-object v1, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    iput p1, p0, Lcom/tunevane/player/Playback;->current:I
    const/4 v2, 0x0
    iput-boolean v2, p0, Lcom/tunevane/player/Playback;->prepared:Z
    iput v2, p0, Lcom/tunevane/player/Playback;->seekWhenPrepared:I
    const/4 v2, 0x1
    iput-boolean v2, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V
    return v2

    :failed
    if-eqz v0, :descriptor_closed
    :close_start
    invoke-virtual {v0}, Landroid/content/res/AssetFileDescriptor;->close()V
    :close_end
    .catchall {:close_start .. :close_end} :descriptor_closed
    :descriptor_closed
    if-eqz v1, :released
    :release_start
    invoke-virtual {v1}, Landroid/media/MediaPlayer;->release()V
    :release_end
    .catchall {:release_start .. :release_end} :released
    :released
    const/4 v2, 0x0
    return v2
.end method

.method public onPrepared(Landroid/media/MediaPlayer;)V
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-ne p1, v0, :done
    const/4 v1, 0x1
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->prepared:Z
    # a music that could be prepared ends a backward search for one
    iput v1, p0, Lcom/tunevane/player/Playback;->direction:I
    iget v1, p0, Lcom/tunevane/player/Playback;->seekWhenPrepared:I
    if-lez v1, :sought
    :try_start
    invoke-virtual {v0, v1}, Landroid/media/MediaPlayer;->seekTo(I)V
    :try_end
    .catchall {:try_start .. :try_end} :sought
    :sought
    const/4 v1, 0x0
    iput v1, p0, Lcom/tunevane/player/Playback;->seekWhenPrepared:I
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    if-eqz v1, :paused
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->startPlayer()V
    return-void
    :paused
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V
    :done
    return-void
.end method

# Starts the prepared player once the service is in the foreground and the audio focus is granted: from API 35
# (on Android 17 for every app) the focus goes only to an app in sight or with a service in the foreground, and
# a headset, the lock screen or the notification may start the music out of sight. While the service is being
# started, the player waits for it (serviceStarted starts it); refused (the service, or the focus during a
# call), the music stays paused.
.method private startPlayer()V
    .locals 3
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->goForeground()Z
    move-result v1
    if-nez v1, :in_foreground
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->starting:Z
    if-eqz v1, :refused
    return-void
    :in_foreground
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->requestFocus()Z
    move-result v1
    if-nez v1, :granted
    :refused
    const/4 v1, 0x0
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V
    return-void
    :granted
    :try_start
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->start()V
    :try_end
    .catchall {:try_start .. :try_end} :failed
    const/4 v1, 0x1
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    const/4 v1, 0x0
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->pausedByFocus:Z
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->ducked:Z
    invoke-direct {p0, v1}, Lcom/tunevane/player/Playback;->duck(Z)V
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->registerNoisy()V
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->remember()V
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->changed()V
    :done
    return-void
    :failed
    iget v1, p0, Lcom/tunevane/player/Playback;->current:I
    invoke-direct {p0, v1}, Lcom/tunevane/player/Playback;->showCannotPlay(I)V
    add-int/lit8 v1, v1, 0x1
    const/4 v2, 0x1
    invoke-virtual {p0, v1, v2}, Lcom/tunevane/player/Playback;->play(II)V
    return-void
.end method

.method private duck(Z)V
    .locals 2
    iput-boolean p1, p0, Lcom/tunevane/player/Playback;->ducked:Z
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    const/high16 v1, 0x3f800000    # 1.0
    if-eqz p1, :volume
    const v1, 0x3e4ccccd    # 0.2
    :volume
    :try_start
    invoke-virtual {v0, v1, v1}, Landroid/media/MediaPlayer;->setVolume(FF)V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

.method public onCompletion(Landroid/media/MediaPlayer;)V
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-ne p1, v0, :done
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    add-int/lit8 v0, v0, 0x1
    const/4 v1, 0x1
    invoke-virtual {p0, v0, v1}, Lcom/tunevane/player/Playback;->play(II)V
    :done
    return-void
.end method

# A music that cannot be prepared, or fails while playing, is announced and skipped in the direction of travel.
# Answering true keeps the player from also reporting a completion.
.method public onError(Landroid/media/MediaPlayer;II)Z
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    if-ne p1, v0, :done
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    invoke-direct {p0, v0}, Lcom/tunevane/player/Playback;->showCannotPlay(I)V
    iget v1, p0, Lcom/tunevane/player/Playback;->direction:I
    add-int/2addr v0, v1
    invoke-virtual {p0, v0, v1}, Lcom/tunevane/player/Playback;->play(II)V
    :done
    const/4 v0, 0x1
    return v0
.end method

.method private releasePlayer()V
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    const/4 v1, 0x0
    iput-object v1, p0, Lcom/tunevane/player/Playback;->player:Landroid/media/MediaPlayer;
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->prepared:Z
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    if-eqz v0, :done
    :try_start
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->release()V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

.method private showCannotPlay(I)V
    .locals 4
    :try_start
    invoke-virtual {p0, p1}, Lcom/tunevane/player/Playback;->name(I)Ljava/lang/String;
    move-result-object v0
    iget-object v3, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    new-instance v1, Ljava/lang/StringBuilder;
    invoke-direct {v1}, Ljava/lang/StringBuilder;-><init>()V
    const v2, 0x7f040000    # R.string.cannot_play
    invoke-virtual {v3, v2}, Landroid/content/Context;->getString(I)Ljava/lang/String;
    move-result-object v2
    invoke-virtual {v1, v2}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    const-string v2, " "
    invoke-virtual {v1, v2}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v1, v0}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v1}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v1
    # a newer notice replaces the one still showing, so skipped musics do not queue up notices
    iget-object v0, p0, Lcom/tunevane/player/Playback;->toast:Landroid/widget/Toast;
    if-eqz v0, :no_old
    invoke-virtual {v0}, Landroid/widget/Toast;->cancel()V
    :no_old
    const/4 v2, 0x0    # Toast.LENGTH_SHORT
    invoke-static {v3, v1, v2}, Landroid/widget/Toast;->makeText(Landroid/content/Context;Ljava/lang/CharSequence;I)Landroid/widget/Toast;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/Playback;->toast:Landroid/widget/Toast;
    invoke-virtual {v0}, Landroid/widget/Toast;->show()V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

# The audio focus: asked for at every start, so that a call refuses it; kept between two musics, so that
# another app's paused sound does not come back for a moment; given back when playback stops or another player
# takes it for good. A passing loss pauses and the music goes on after it; one that allows ducking lowers the
# volume instead.
.method private requestFocus()Z
    .locals 4
    iget-object v0, p0, Lcom/tunevane/player/Playback;->audio:Landroid/media/AudioManager;
    const/4 v1, 0x1
    if-eqz v0, :done
    :try_start
    const/4 v2, 0x3    # AudioManager.STREAM_MUSIC
    const/4 v3, 0x1    # AudioManager.AUDIOFOCUS_GAIN
    invoke-virtual {v0, p0, v2, v3}, Landroid/media/AudioManager;->requestAudioFocus(Landroid/media/AudioManager$OnAudioFocusChangeListener;II)I
    move-result v2
    :try_end
    .catchall {:try_start .. :try_end} :done
    if-eq v2, v1, :done    # AudioManager.AUDIOFOCUS_REQUEST_GRANTED
    const/4 v1, 0x0
    :done
    return v1
.end method

.method private abandonFocus()V
    .locals 1
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/tunevane/player/Playback;->pausedByFocus:Z
    iget-object v0, p0, Lcom/tunevane/player/Playback;->audio:Landroid/media/AudioManager;
    if-eqz v0, :done
    :try_start
    invoke-virtual {v0, p0}, Landroid/media/AudioManager;->abandonAudioFocus(Landroid/media/AudioManager$OnAudioFocusChangeListener;)I
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

.method public onAudioFocusChange(I)V
    .locals 2
    const/4 v0, 0x1    # AudioManager.AUDIOFOCUS_GAIN
    if-ne p1, v0, :not_gain
    const/4 v0, 0x0
    invoke-direct {p0, v0}, Lcom/tunevane/player/Playback;->duck(Z)V
    iget-boolean v0, p0, Lcom/tunevane/player/Playback;->pausedByFocus:Z
    if-eqz v0, :done
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->resume()V
    return-void
    :not_gain
    const/4 v0, -0x3    # AUDIOFOCUS_LOSS_TRANSIENT_CAN_DUCK
    if-ne p1, v0, :not_duck
    const/4 v0, 0x1
    invoke-direct {p0, v0}, Lcom/tunevane/player/Playback;->duck(Z)V
    return-void
    :not_duck
    const/4 v0, -0x2    # AUDIOFOCUS_LOSS_TRANSIENT
    if-ne p1, v0, :not_transient
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v0
    if-eqz v0, :done
    const/4 v0, 0x1
    invoke-direct {p0, v0}, Lcom/tunevane/player/Playback;->pause(Z)V
    return-void
    :not_transient
    const/4 v0, -0x1    # AUDIOFOCUS_LOSS: another player took it for good; the user resumes
    if-ne p1, v0, :done
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->pause()V
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->abandonFocus()V
    :done
    return-void
.end method

# Unplugged headphones pause the music instead of letting it go on through the loudspeaker.
.method private registerNoisy()V
    .locals 3
    iget-boolean v0, p0, Lcom/tunevane/player/Playback;->noisyRegistered:Z
    if-nez v0, :done
    :try_start
    new-instance v0, Landroid/content/IntentFilter;
    const-string v1, "android.media.AUDIO_BECOMING_NOISY"    # AudioManager.ACTION_AUDIO_BECOMING_NOISY
    invoke-direct {v0, v1}, Landroid/content/IntentFilter;-><init>(Ljava/lang/String;)V
    iget-object v1, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    iget-object v2, p0, Lcom/tunevane/player/Playback;->receiver:Lcom/tunevane/player/PlaybackReceiver;
    invoke-virtual {v1, v2, v0}, Landroid/content/Context;->registerReceiver(Landroid/content/BroadcastReceiver;Landroid/content/IntentFilter;)Landroid/content/Intent;
    const/4 v0, 0x1
    iput-boolean v0, p0, Lcom/tunevane/player/Playback;->noisyRegistered:Z
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

.method private unregisterNoisy()V
    .locals 2
    iget-boolean v0, p0, Lcom/tunevane/player/Playback;->noisyRegistered:Z
    if-eqz v0, :done
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/tunevane/player/Playback;->noisyRegistered:Z
    :try_start
    iget-object v0, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    iget-object v1, p0, Lcom/tunevane/player/Playback;->receiver:Lcom/tunevane/player/PlaybackReceiver;
    invoke-virtual {v0, v1}, Landroid/content/Context;->unregisterReceiver(Landroid/content/BroadcastReceiver;)V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

# Every change reaches the media session, the service and its notification, and the screen.
.method private changed()V
    .locals 1
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->updateSession()V
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->updateService()V
    iget-object v0, p0, Lcom/tunevane/player/Playback;->screen:Lcom/tunevane/player/PlayerActivity;
    if-eqz v0, :done
    invoke-virtual {v0}, Lcom/tunevane/player/PlayerActivity;->refresh()V
    :done
    return-void
.end method

# From API 21 a media session takes the keys of headsets, Bluetooth and the lock screen and shows the music
# there; before it, the receiver in the manifest and a remote control client do (updateRemote).
.method private updateSession()V
    .locals 9
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    sget v1, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v2, 0x15
    if-lt v1, v2, :buttons
    iget-object v1, p0, Lcom/tunevane/player/Playback;->session:Ljava/lang/Object;
    if-nez v1, :have_session
    if-ltz v0, :done
    iget-object v1, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    invoke-static {v1, p0}, Lcom/tunevane/player/Api21;->createSession(Landroid/content/Context;Lcom/tunevane/player/Playback;)Ljava/lang/Object;
    move-result-object v1
    iput-object v1, p0, Lcom/tunevane/player/Playback;->session:Ljava/lang/Object;
    :have_session
    # v2 state, v3 v4 position, v5 title, v6 app's name, v7 v8 length (the system's controls show a seek bar)
    const/4 v2, 0x1    # PlaybackState.STATE_STOPPED
    const-wide/16 v3, 0x0
    const/4 v5, 0x0
    const-wide/16 v7, 0x0
    if-ltz v0, :tell
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->duration()I
    move-result v7
    int-to-long v7, v7
    invoke-virtual {p0, v0}, Lcom/tunevane/player/Playback;->name(I)Ljava/lang/String;
    move-result-object v5
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->position()I
    move-result v3
    int-to-long v3, v3
    const/4 v2, 0x2    # STATE_PAUSED
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v6
    if-eqz v6, :tell
    const/4 v2, 0x3    # STATE_PLAYING
    :tell
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->label()Ljava/lang/CharSequence;
    move-result-object v6
    invoke-static/range {v1 .. v8}, Lcom/tunevane/player/Api21;->updateSession(Ljava/lang/Object;IJLjava/lang/String;Ljava/lang/CharSequence;J)V
    :done
    return-void

    :buttons
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->updateRemote()V
    return-void
.end method

# Before API 21: the receiver in the manifest takes the media buttons, and a remote control client shows the
# music with its controls on the lock screen; both are registered while a music is chosen.
.method private updateRemote()V
    .locals 6
    # v0 chosen music, v1 client, v2 receiver's component, v3 audio manager, v4 v5 scratch
    iget v0, p0, Lcom/tunevane/player/Playback;->current:I
    iget-object v1, p0, Lcom/tunevane/player/Playback;->remote:Landroid/media/RemoteControlClient;
    :try_start
    iget-object v3, p0, Lcom/tunevane/player/Playback;->audio:Landroid/media/AudioManager;
    if-eqz v3, :done
    new-instance v2, Landroid/content/ComponentName;
    iget-object v4, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    const-class v5, Lcom/tunevane/player/PlaybackReceiver;
    invoke-direct {v2, v4, v5}, Landroid/content/ComponentName;-><init>(Landroid/content/Context;Ljava/lang/Class;)V
    if-gez v0, :chosen
    if-eqz v1, :done
    const/4 v4, 0x1    # RemoteControlClient.PLAYSTATE_STOPPED
    invoke-virtual {v1, v4}, Landroid/media/RemoteControlClient;->setPlaybackState(I)V
    invoke-virtual {v3, v1}, Landroid/media/AudioManager;->unregisterRemoteControlClient(Landroid/media/RemoteControlClient;)V
    invoke-virtual {v3, v2}, Landroid/media/AudioManager;->unregisterMediaButtonEventReceiver(Landroid/content/ComponentName;)V
    const/4 v1, 0x0
    iput-object v1, p0, Lcom/tunevane/player/Playback;->remote:Landroid/media/RemoteControlClient;
    goto :done

    :chosen
    if-nez v1, :registered
    invoke-virtual {v3, v2}, Landroid/media/AudioManager;->registerMediaButtonEventReceiver(Landroid/content/ComponentName;)V
    new-instance v4, Landroid/content/Intent;
    const-string v5, "android.intent.action.MEDIA_BUTTON"    # Intent.ACTION_MEDIA_BUTTON
    invoke-direct {v4, v5}, Landroid/content/Intent;-><init>(Ljava/lang/String;)V
    invoke-virtual {v4, v2}, Landroid/content/Intent;->setComponent(Landroid/content/ComponentName;)Landroid/content/Intent;
    iget-object v5, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    const/4 v1, 0x0
    invoke-static {v5, v1, v4, v1}, Landroid/app/PendingIntent;->getBroadcast(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    move-result-object v4
    new-instance v1, Landroid/media/RemoteControlClient;
    invoke-direct {v1, v4}, Landroid/media/RemoteControlClient;-><init>(Landroid/app/PendingIntent;)V
    # PREVIOUS | PLAY | PLAY_PAUSE | PAUSE | STOP | NEXT
    const/16 v4, 0xbd
    invoke-virtual {v1, v4}, Landroid/media/RemoteControlClient;->setTransportControlFlags(I)V
    invoke-virtual {v3, v1}, Landroid/media/AudioManager;->registerRemoteControlClient(Landroid/media/RemoteControlClient;)V
    iput-object v1, p0, Lcom/tunevane/player/Playback;->remote:Landroid/media/RemoteControlClient;

    :registered
    const/4 v4, 0x2    # PLAYSTATE_PAUSED
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v5
    if-eqz v5, :state_known
    const/4 v4, 0x3    # PLAYSTATE_PLAYING
    :state_known
    invoke-virtual {v1, v4}, Landroid/media/RemoteControlClient;->setPlaybackState(I)V
    const/4 v4, 0x1
    invoke-virtual {v1, v4}, Landroid/media/RemoteControlClient;->editMetadata(Z)Landroid/media/RemoteControlClient$MetadataEditor;
    move-result-object v2
    const/4 v4, 0x7    # MediaMetadataRetriever.METADATA_KEY_TITLE
    invoke-virtual {p0, v0}, Lcom/tunevane/player/Playback;->name(I)Ljava/lang/String;
    move-result-object v5
    invoke-virtual {v2, v4, v5}, Landroid/media/RemoteControlClient$MetadataEditor;->putString(ILjava/lang/String;)Landroid/media/RemoteControlClient$MetadataEditor;
    const/4 v4, 0x1    # MediaMetadataRetriever.METADATA_KEY_ALBUM
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->label()Ljava/lang/CharSequence;
    move-result-object v5
    invoke-interface {v5}, Ljava/lang/CharSequence;->toString()Ljava/lang/String;
    move-result-object v5
    invoke-virtual {v2, v4, v5}, Landroid/media/RemoteControlClient$MetadataEditor;->putString(ILjava/lang/String;)Landroid/media/RemoteControlClient$MetadataEditor;
    invoke-virtual {v2}, Landroid/media/RemoteControlClient$MetadataEditor;->apply()V
    :done
    nop
    :try_end
    .catchall {:try_start .. :try_end} :failed
    :failed
    return-void
.end method

# The service runs in the foreground, with its notification, while music plays, while the next one is being
# prepared and while a passing loss of the focus pauses it; paused by the user (or refused the focus), it leaves
# the foreground and the notification stays so that the music can be resumed from it; stopped, both go. The
# service is started only by goForeground, for a music about to play.
.method private updateService()V
    .locals 4
    iget-object v0, p0, Lcom/tunevane/player/Playback;->service:Lcom/tunevane/player/PlaybackService;
    if-eqz v0, :done
    iget v1, p0, Lcom/tunevane/player/Playback;->current:I
    if-gez v1, :in_use
    const/4 v1, 0x1
    invoke-virtual {v0, v1}, Landroid/app/Service;->stopForeground(Z)V
    const/4 v1, 0x0
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->foreground:Z
    # a paused player's notification is no longer the service's: it goes by its number
    iget-object v1, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    const-string v2, "notification"    # Context.NOTIFICATION_SERVICE
    invoke-virtual {v1, v2}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v1
    check-cast v1, Landroid/app/NotificationManager;
    const/4 v2, 0x1    # the notification's number
    invoke-virtual {v1, v2}, Landroid/app/NotificationManager;->cancel(I)V
    invoke-virtual {v0}, Landroid/app/Service;->stopSelf()V
    :done
    return-void

    :in_use
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->notification()Landroid/app/Notification;
    move-result-object v2
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v1
    if-nez v1, :keep
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->pausedByFocus:Z
    if-eqz v1, :background
    :keep
    invoke-direct {p0, v2}, Lcom/tunevane/player/Playback;->startForeground(Landroid/app/Notification;)Z
    return-void
    :background
    const/4 v1, 0x0
    invoke-virtual {v0, v1}, Landroid/app/Service;->stopForeground(Z)V
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->foreground:Z
    iget-object v1, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    const-string v3, "notification"    # Context.NOTIFICATION_SERVICE
    invoke-virtual {v1, v3}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v1
    check-cast v1, Landroid/app/NotificationManager;
    const/4 v3, 0x1    # the notification's number
    invoke-virtual {v1, v3, v2}, Landroid/app/NotificationManager;->notify(ILandroid/app/Notification;)V
    return-void
.end method

# True when the service is in the foreground now. Otherwise a service that runs is asked to go there (which
# the system refuses from API 31 out of sight, unless the user's action allowed it: false), and one that does
# not run is started for the foreground (starting; false until it has started).
.method private goForeground()Z
    .locals 2
    iget-boolean v0, p0, Lcom/tunevane/player/Playback;->foreground:Z
    if-nez v0, :done
    iget-object v1, p0, Lcom/tunevane/player/Playback;->service:Lcom/tunevane/player/PlaybackService;
    if-eqz v1, :not_running
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->notification()Landroid/app/Notification;
    move-result-object v1
    invoke-direct {p0, v1}, Lcom/tunevane/player/Playback;->startForeground(Landroid/app/Notification;)Z
    move-result v0
    :done
    return v0
    :not_running
    iget-boolean v1, p0, Lcom/tunevane/player/Playback;->starting:Z
    if-nez v1, :done
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->startService()V
    return v0
.end method

# Starts the service for the foreground (from API 26 it must then go there at once); a refusal leaves starting
# unset.
.method private startService()V
    .locals 4
    :try_start
    new-instance v0, Landroid/content/Intent;
    iget-object v1, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    const-class v2, Lcom/tunevane/player/PlaybackService;
    invoke-direct {v0, v1, v2}, Landroid/content/Intent;-><init>(Landroid/content/Context;Ljava/lang/Class;)V
    sget v2, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v3, 0x1a
    if-lt v2, v3, :plain_start
    invoke-static {v1, v0}, Lcom/tunevane/player/Api26;->startForegroundService(Landroid/content/Context;Landroid/content/Intent;)V
    goto :started
    :plain_start
    invoke-virtual {v1, v0}, Landroid/content/Context;->startService(Landroid/content/Intent;)Landroid/content/ComponentName;
    :started
    const/4 v0, 0x1
    iput-boolean v0, p0, Lcom/tunevane/player/Playback;->starting:Z
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

# The service in the foreground with this notification; false when the system refuses it.
.method private startForeground(Landroid/app/Notification;)Z
    .locals 3
    iget-object v0, p0, Lcom/tunevane/player/Playback;->service:Lcom/tunevane/player/PlaybackService;
    const/4 v1, 0x0
    if-eqz v0, :done
    :try_start
    const/4 v2, 0x1    # the notification's number
    invoke-virtual {v0, v2, p1}, Landroid/app/Service;->startForeground(ILandroid/app/Notification;)V
    :try_end
    .catchall {:try_start .. :try_end} :done
    const/4 v1, 0x1
    iput-boolean v1, p0, Lcom/tunevane/player/Playback;->foreground:Z
    :done
    return v1
.end method

# The service has started (again), for the player or for an action of the notification. Either way it was
# started for the foreground (from API 26 the notification's actions are foreground starts too) and must go
# there at once, whatever it is then asked to do; a music that waited for it starts.
.method serviceStarted(Lcom/tunevane/player/PlaybackService;Ljava/lang/String;)V
    .locals 3
    iput-object p1, p0, Lcom/tunevane/player/Playback;->service:Lcom/tunevane/player/PlaybackService;
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/tunevane/player/Playback;->starting:Z
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->notification()Landroid/app/Notification;
    move-result-object v0
    invoke-direct {p0, v0}, Lcom/tunevane/player/Playback;->startForeground(Landroid/app/Notification;)Z
    if-eqz p2, :waiting
    const-string v0, "com.tunevane.player.PREVIOUS"
    invoke-virtual {v0, p2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :not_previous
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->previous()V
    goto :waiting
    :not_previous
    const-string v0, "com.tunevane.player.TOGGLE"
    invoke-virtual {v0, p2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :not_toggle
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->toggle()V
    goto :waiting
    :not_toggle
    const-string v0, "com.tunevane.player.NEXT"
    invoke-virtual {v0, p2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :not_next
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->next()V
    goto :waiting
    :not_next
    const-string v0, "com.tunevane.player.STOP"
    invoke-virtual {v0, p2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-eqz v0, :waiting
    const/4 v0, 0x0
    invoke-virtual {p0, v0}, Lcom/tunevane/player/Playback;->stop(Z)V
    :waiting
    iget-boolean v0, p0, Lcom/tunevane/player/Playback;->startWhenPrepared:Z
    if-eqz v0, :update
    iget-boolean v0, p0, Lcom/tunevane/player/Playback;->prepared:Z
    if-eqz v0, :update
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v0
    if-nez v0, :update
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->startPlayer()V
    :update
    invoke-direct {p0}, Lcom/tunevane/player/Playback;->updateService()V
    return-void
.end method

.method serviceGone(Lcom/tunevane/player/PlaybackService;)V
    .locals 1
    iget-object v0, p0, Lcom/tunevane/player/Playback;->service:Lcom/tunevane/player/PlaybackService;
    if-ne v0, p1, :done
    const/4 v0, 0x0
    iput-object v0, p0, Lcom/tunevane/player/Playback;->service:Lcom/tunevane/player/PlaybackService;
    iput-boolean v0, p0, Lcom/tunevane/player/Playback;->starting:Z
    iput-boolean v0, p0, Lcom/tunevane/player/Playback;->foreground:Z
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->remember()V
    :done
    return-void
.end method

# The media notification: the music and the app's name, previous, play or pause and next; a tap opens the app,
# swiping it away (possible while paused) stops playback.
.method notification()Landroid/app/Notification;
    .locals 9
    # v0 context, v1 builder, v2 playing, v3 .. v8 scratch
    iget-object v0, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    sget v3, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v4, 0x1a
    if-lt v3, v4, :plain_builder
    const v3, 0x7f040007    # R.string.channel
    invoke-virtual {v0, v3}, Landroid/content/Context;->getString(I)Ljava/lang/String;
    move-result-object v3
    invoke-static {v0, v3}, Lcom/tunevane/player/Api26;->builder(Landroid/content/Context;Ljava/lang/CharSequence;)Landroid/app/Notification$Builder;
    move-result-object v1
    goto :have_builder
    :plain_builder
    new-instance v1, Landroid/app/Notification$Builder;
    invoke-direct {v1, v0}, Landroid/app/Notification$Builder;-><init>(Landroid/content/Context;)V
    :have_builder
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v2

    const v3, 0x1080024    # android.R.drawable.ic_media_play
    invoke-virtual {v1, v3}, Landroid/app/Notification$Builder;->setSmallIcon(I)Landroid/app/Notification$Builder;
    invoke-virtual {p0}, Lcom/tunevane/player/Playback;->label()Ljava/lang/CharSequence;
    move-result-object v3
    iget v4, p0, Lcom/tunevane/player/Playback;->current:I
    if-ltz v4, :no_music
    invoke-virtual {p0, v4}, Lcom/tunevane/player/Playback;->name(I)Ljava/lang/String;
    move-result-object v4
    invoke-virtual {v1, v4}, Landroid/app/Notification$Builder;->setContentTitle(Ljava/lang/CharSequence;)Landroid/app/Notification$Builder;
    :no_music
    invoke-virtual {v1, v3}, Landroid/app/Notification$Builder;->setContentText(Ljava/lang/CharSequence;)Landroid/app/Notification$Builder;
    invoke-virtual {v1, v2}, Landroid/app/Notification$Builder;->setOngoing(Z)Landroid/app/Notification$Builder;
    const/4 v3, 0x0
    invoke-virtual {v1, v3}, Landroid/app/Notification$Builder;->setShowWhen(Z)Landroid/app/Notification$Builder;

    new-instance v3, Landroid/content/Intent;
    const-class v4, Lcom/tunevane/player/PlayerActivity;
    invoke-direct {v3, v0, v4}, Landroid/content/Intent;-><init>(Landroid/content/Context;Ljava/lang/Class;)V
    const/4 v4, 0x0
    const/high16 v5, 0x8000000    # PendingIntent.FLAG_UPDATE_CURRENT
    invoke-static {v5}, Lcom/tunevane/player/Playback;->immutable(I)I
    move-result v5
    invoke-static {v0, v4, v3, v5}, Landroid/app/PendingIntent;->getActivity(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    move-result-object v3
    invoke-virtual {v1, v3}, Landroid/app/Notification$Builder;->setContentIntent(Landroid/app/PendingIntent;)Landroid/app/Notification$Builder;
    const-string v3, "com.tunevane.player.STOP"
    const/4 v4, 0x4
    invoke-direct {p0, v3, v4}, Lcom/tunevane/player/Playback;->action(Ljava/lang/String;I)Landroid/app/PendingIntent;
    move-result-object v3
    invoke-virtual {v1, v3}, Landroid/app/Notification$Builder;->setDeleteIntent(Landroid/app/PendingIntent;)Landroid/app/Notification$Builder;

    move-object v3, p0
    move-object v4, v1
    const v5, 0x1080025    # android.R.drawable.ic_media_previous
    const v6, 0x7f040005    # R.string.previous
    const-string v7, "com.tunevane.player.PREVIOUS"
    const/4 v8, 0x1
    invoke-direct/range {v3 .. v8}, Lcom/tunevane/player/Playback;->addAction(Landroid/app/Notification$Builder;IILjava/lang/String;I)V
    const v5, 0x1080024    # android.R.drawable.ic_media_play
    if-eqz v2, :toggle_icon
    const v5, 0x1080023    # android.R.drawable.ic_media_pause
    :toggle_icon
    const v6, 0x7f040004    # R.string.play_pause
    const-string v7, "com.tunevane.player.TOGGLE"
    const/4 v8, 0x2
    invoke-direct/range {v3 .. v8}, Lcom/tunevane/player/Playback;->addAction(Landroid/app/Notification$Builder;IILjava/lang/String;I)V
    const v5, 0x1080022    # android.R.drawable.ic_media_next
    const v6, 0x7f040003    # R.string.next
    const-string v7, "com.tunevane.player.NEXT"
    const/4 v8, 0x3
    invoke-direct/range {v3 .. v8}, Lcom/tunevane/player/Playback;->addAction(Landroid/app/Notification$Builder;IILjava/lang/String;I)V

    sget v3, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v4, 0x15
    if-lt v3, v4, :built
    iget-object v3, p0, Lcom/tunevane/player/Playback;->session:Ljava/lang/Object;
    invoke-static {v1, v3}, Lcom/tunevane/player/Api21;->mediaStyle(Landroid/app/Notification$Builder;Ljava/lang/Object;)V
    :built
    invoke-virtual {v1}, Landroid/app/Notification$Builder;->build()Landroid/app/Notification;
    move-result-object v0
    return-object v0
.end method

.method private addAction(Landroid/app/Notification$Builder;IILjava/lang/String;I)V
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    invoke-virtual {v0, p3}, Landroid/content/Context;->getString(I)Ljava/lang/String;
    move-result-object v0
    invoke-direct {p0, p4, p5}, Lcom/tunevane/player/Playback;->action(Ljava/lang/String;I)Landroid/app/PendingIntent;
    move-result-object v1
    invoke-virtual {p1, p2, v0, v1}, Landroid/app/Notification$Builder;->addAction(ILjava/lang/CharSequence;Landroid/app/PendingIntent;)Landroid/app/Notification$Builder;
    return-void
.end method

# An action of the notification: the service is started with it, from API 26 for the foreground, which the
# system allows for the user's tap even while the app is out of sight.
.method private action(Ljava/lang/String;I)Landroid/app/PendingIntent;
    .locals 4
    iget-object v0, p0, Lcom/tunevane/player/Playback;->context:Landroid/content/Context;
    new-instance v1, Landroid/content/Intent;
    const-class v2, Lcom/tunevane/player/PlaybackService;
    invoke-direct {v1, v0, v2}, Landroid/content/Intent;-><init>(Landroid/content/Context;Ljava/lang/Class;)V
    invoke-virtual {v1, p1}, Landroid/content/Intent;->setAction(Ljava/lang/String;)Landroid/content/Intent;
    const/high16 v3, 0x8000000    # PendingIntent.FLAG_UPDATE_CURRENT
    invoke-static {v3}, Lcom/tunevane/player/Playback;->immutable(I)I
    move-result v3
    invoke-static {v0, p2, v1, v3}, Lcom/tunevane/player/Playback;->serviceIntent(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    move-result-object v0
    return-object v0
.end method

.method private static serviceIntent(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    .locals 2
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x1a
    if-lt v0, v1, :plain
    invoke-static {p0, p1, p2, p3}, Lcom/tunevane/player/Api26;->foregroundService(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    move-result-object v0
    return-object v0
    :plain
    invoke-static {p0, p1, p2, p3}, Landroid/app/PendingIntent;->getService(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    move-result-object v0
    return-object v0
.end method

# From API 31 every pending intent must say whether others may change it: none of the player's may. The flag
# is of API 23; older systems are not given it.
.method static immutable(I)I
    .locals 2
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x17
    if-lt v0, v1, :done
    const/high16 v0, 0x4000000    # PendingIntent.FLAG_IMMUTABLE
    or-int/2addr p0, v0
    :done
    return p0
.end method
