# Keeps the process alive in the foreground, with the media notification, while music plays; the
# notification's actions arrive here. Playback itself lives in Playback.
.class public Lcom/tunevane/player/PlaybackService;
.super Landroid/app/Service;

.method public constructor <init>()V
    .locals 0
    invoke-direct {p0}, Landroid/app/Service;-><init>()V
    return-void
.end method

.method public onStartCommand(Landroid/content/Intent;II)I
    .locals 2
    const/4 v0, 0x0
    if-eqz p1, :no_intent
    invoke-virtual {p1}, Landroid/content/Intent;->getAction()Ljava/lang/String;
    move-result-object v0
    :no_intent
    invoke-static {p0}, Lcom/tunevane/player/Playback;->get(Landroid/content/Context;)Lcom/tunevane/player/Playback;
    move-result-object v1
    invoke-virtual {v1, p0, v0}, Lcom/tunevane/player/Playback;->serviceStarted(Lcom/tunevane/player/PlaybackService;Ljava/lang/String;)V
    # a killed process does not restart the service: there would be no music to go on with
    const/4 v0, 0x2    # Service.START_NOT_STICKY
    return v0
.end method

.method public onDestroy()V
    .locals 1
    invoke-static {p0}, Lcom/tunevane/player/Playback;->get(Landroid/content/Context;)Lcom/tunevane/player/Playback;
    move-result-object v0
    invoke-virtual {v0, p0}, Lcom/tunevane/player/Playback;->serviceGone(Lcom/tunevane/player/PlaybackService;)V
    invoke-super {p0}, Landroid/app/Service;->onDestroy()V
    return-void
.end method

# The app swiped away from the recent apps: a paused music, whose notification would stay behind, stops; a
# playing one goes on.
.method public onTaskRemoved(Landroid/content/Intent;)V
    .locals 2
    invoke-static {p0}, Lcom/tunevane/player/Playback;->get(Landroid/content/Context;)Lcom/tunevane/player/Playback;
    move-result-object v0
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v1
    if-nez v1, :playing
    const/4 v1, 0x0
    invoke-virtual {v0, v1}, Lcom/tunevane/player/Playback;->stop(Z)V
    :playing
    invoke-super {p0, p1}, Landroid/app/Service;->onTaskRemoved(Landroid/content/Intent;)V
    return-void
.end method

.method public onBind(Landroid/content/Intent;)Landroid/os/IBinder;
    .locals 1
    const/4 v0, 0x0
    return-object v0
.end method
