# The media session's transport controls (headsets, Bluetooth, the lock screen) from API 21. The framework's
# own handling of the media-button events turns each key into one of these.
.class final Lcom/tunevane/player/Api21Callback;
.super Landroid/media/session/MediaSession$Callback;

.field private final playback:Lcom/tunevane/player/Playback;

.method constructor <init>(Lcom/tunevane/player/Playback;)V
    .locals 0
    invoke-direct {p0}, Landroid/media/session/MediaSession$Callback;-><init>()V
    iput-object p1, p0, Lcom/tunevane/player/Api21Callback;->playback:Lcom/tunevane/player/Playback;
    return-void
.end method

.method public onPlay()V
    .locals 1
    iget-object v0, p0, Lcom/tunevane/player/Api21Callback;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->resume()V
    return-void
.end method

.method public onPause()V
    .locals 1
    iget-object v0, p0, Lcom/tunevane/player/Api21Callback;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->pause()V
    return-void
.end method

.method public onSkipToNext()V
    .locals 1
    iget-object v0, p0, Lcom/tunevane/player/Api21Callback;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->next()V
    return-void
.end method

.method public onSkipToPrevious()V
    .locals 1
    iget-object v0, p0, Lcom/tunevane/player/Api21Callback;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->previous()V
    return-void
.end method

.method public onStop()V
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Api21Callback;->playback:Lcom/tunevane/player/Playback;
    const/4 v1, 0x0
    invoke-virtual {v0, v1}, Lcom/tunevane/player/Playback;->stop(Z)V
    return-void
.end method

# The seek bar of the system's media controls (the lock screen, the notification's shade).
.method public onSeekTo(J)V
    .locals 2
    iget-object v0, p0, Lcom/tunevane/player/Api21Callback;->playback:Lcom/tunevane/player/Playback;
    long-to-int v1, p1
    invoke-virtual {v0, v1}, Lcom/tunevane/player/Playback;->seekTo(I)V
    return-void
.end method
