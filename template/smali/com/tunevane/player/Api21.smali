# What the player uses of API 21: the media session, the media style of the notification and the screen drawn
# behind the system bars. Called only where Build.VERSION.SDK_INT is 21 or more.
.class final Lcom/tunevane/player/Api21;
.super Ljava/lang/Object;

.method static createSession(Landroid/content/Context;Lcom/tunevane/player/Playback;)Ljava/lang/Object;
    .locals 3
    new-instance v0, Landroid/media/session/MediaSession;
    const-string v1, "player"
    invoke-direct {v0, p0, v1}, Landroid/media/session/MediaSession;-><init>(Landroid/content/Context;Ljava/lang/String;)V
    new-instance v1, Lcom/tunevane/player/Api21Callback;
    invoke-direct {v1, p1}, Lcom/tunevane/player/Api21Callback;-><init>(Lcom/tunevane/player/Playback;)V
    invoke-virtual {v0, v1}, Landroid/media/session/MediaSession;->setCallback(Landroid/media/session/MediaSession$Callback;)V
    const/4 v1, 0x3    # FLAG_HANDLES_MEDIA_BUTTONS | FLAG_HANDLES_TRANSPORT_CONTROLS
    invoke-virtual {v0, v1}, Landroid/media/session/MediaSession;->setFlags(I)V
    return-object v0
.end method

# The state (PlaybackState.STATE_STOPPED, PAUSED or PLAYING) with the position, and the music's name with the
# app's and the music's length (from API 33 the system's media controls show only what the session says: the
# seek bar needs the length and the seek action); the session is active unless stopped.
.method static updateSession(Ljava/lang/Object;IJLjava/lang/String;Ljava/lang/CharSequence;J)V
    .locals 5
    check-cast p0, Landroid/media/session/MediaSession;
    new-instance v0, Landroid/media/session/PlaybackState$Builder;
    invoke-direct {v0}, Landroid/media/session/PlaybackState$Builder;-><init>()V
    # STOP | PAUSE | PLAY | SKIP_TO_PREVIOUS | SKIP_TO_NEXT | SEEK_TO | PLAY_PAUSE
    const-wide/16 v1, 0x337
    invoke-virtual {v0, v1, v2}, Landroid/media/session/PlaybackState$Builder;->setActions(J)Landroid/media/session/PlaybackState$Builder;
    const/high16 v1, 0x3f800000    # normal speed
    invoke-virtual {v0, p1, p2, p3, v1}, Landroid/media/session/PlaybackState$Builder;->setState(IJF)Landroid/media/session/PlaybackState$Builder;
    invoke-virtual {v0}, Landroid/media/session/PlaybackState$Builder;->build()Landroid/media/session/PlaybackState;
    move-result-object v0
    invoke-virtual {p0, v0}, Landroid/media/session/MediaSession;->setPlaybackState(Landroid/media/session/PlaybackState;)V

    new-instance v0, Landroid/media/MediaMetadata$Builder;
    invoke-direct {v0}, Landroid/media/MediaMetadata$Builder;-><init>()V
    if-eqz p4, :no_title
    const-string v1, "android.media.metadata.TITLE"    # MediaMetadata.METADATA_KEY_TITLE
    invoke-virtual {v0, v1, p4}, Landroid/media/MediaMetadata$Builder;->putString(Ljava/lang/String;Ljava/lang/String;)Landroid/media/MediaMetadata$Builder;
    :no_title
    if-eqz p5, :no_album
    const-string v1, "android.media.metadata.ALBUM"    # MediaMetadata.METADATA_KEY_ALBUM
    invoke-interface {p5}, Ljava/lang/CharSequence;->toString()Ljava/lang/String;
    move-result-object v2
    invoke-virtual {v0, v1, v2}, Landroid/media/MediaMetadata$Builder;->putString(Ljava/lang/String;Ljava/lang/String;)Landroid/media/MediaMetadata$Builder;
    const-string v1, "android.media.metadata.ARTIST"    # MediaMetadata.METADATA_KEY_ARTIST: the controls' second line
    invoke-virtual {v0, v1, v2}, Landroid/media/MediaMetadata$Builder;->putString(Ljava/lang/String;Ljava/lang/String;)Landroid/media/MediaMetadata$Builder;
    :no_album
    const-wide/16 v1, 0x0
    cmp-long v1, p6, v1
    if-lez v1, :no_length
    const-string v1, "android.media.metadata.DURATION"    # MediaMetadata.METADATA_KEY_DURATION
    invoke-virtual {v0, v1, p6, p7}, Landroid/media/MediaMetadata$Builder;->putLong(Ljava/lang/String;J)Landroid/media/MediaMetadata$Builder;
    :no_length
    invoke-virtual {v0}, Landroid/media/MediaMetadata$Builder;->build()Landroid/media/MediaMetadata;
    move-result-object v0
    invoke-virtual {p0, v0}, Landroid/media/session/MediaSession;->setMetadata(Landroid/media/MediaMetadata;)V

    const/4 v0, 0x0
    const/4 v1, 0x1    # STATE_STOPPED
    if-eq p1, v1, :active
    const/4 v0, 0x1
    :active
    invoke-virtual {p0, v0}, Landroid/media/session/MediaSession;->setActive(Z)V
    return-void
.end method

# The media style: the three actions in the compact view too, tied to the session; shown on the lock screen.
.method static mediaStyle(Landroid/app/Notification$Builder;Ljava/lang/Object;)V
    .locals 3
    new-instance v0, Landroid/app/Notification$MediaStyle;
    invoke-direct {v0}, Landroid/app/Notification$MediaStyle;-><init>()V
    if-eqz p1, :no_session
    check-cast p1, Landroid/media/session/MediaSession;
    invoke-virtual {p1}, Landroid/media/session/MediaSession;->getSessionToken()Landroid/media/session/MediaSession$Token;
    move-result-object v1
    invoke-virtual {v0, v1}, Landroid/app/Notification$MediaStyle;->setMediaSession(Landroid/media/session/MediaSession$Token;)Landroid/app/Notification$MediaStyle;
    :no_session
    const/4 v1, 0x3
    new-array v1, v1, [I
    fill-array-data v1, :compact
    invoke-virtual {v0, v1}, Landroid/app/Notification$MediaStyle;->setShowActionsInCompactView([I)Landroid/app/Notification$MediaStyle;
    invoke-virtual {p0, v0}, Landroid/app/Notification$Builder;->setStyle(Landroid/app/Notification$Style;)Landroid/app/Notification$Builder;
    const/4 v1, 0x1    # Notification.VISIBILITY_PUBLIC
    invoke-virtual {p0, v1}, Landroid/app/Notification$Builder;->setVisibility(I)Landroid/app/Notification$Builder;
    return-void
    :compact
    .array-data 4
        0x0
        0x1
        0x2
    .end array-data
.end method

# The window lies behind the status and navigation bars, as it must from API 35 on (and does from 21 here, so
# that every phone shows the same): the background picture fills the screen, and Api21Insets keeps the content
# out from under the bars and the cutout.
.method static edgeToEdge(Landroid/app/Activity;)V
    .locals 3
    invoke-virtual {p0}, Landroid/app/Activity;->getWindow()Landroid/view/Window;
    move-result-object v0
    invoke-virtual {v0}, Landroid/view/Window;->getDecorView()Landroid/view/View;
    move-result-object v0
    # View.SYSTEM_UI_FLAG_LAYOUT_STABLE | LAYOUT_HIDE_NAVIGATION | LAYOUT_FULLSCREEN
    const/16 v1, 0x700
    invoke-virtual {v0, v1}, Landroid/view/View;->setSystemUiVisibility(I)V
    const v1, 0x7f05000d    # R.id.content
    invoke-virtual {p0, v1}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    new-instance v2, Lcom/tunevane/player/Api21Insets;
    invoke-direct {v2, p0}, Lcom/tunevane/player/Api21Insets;-><init>(Landroid/app/Activity;)V
    invoke-virtual {v1, v2}, Landroid/view/View;->setOnApplyWindowInsetsListener(Landroid/view/View$OnApplyWindowInsetsListener;)V
    return-void
.end method
