# Headphones unplugged (registered while a music plays) and, before API 21, the media buttons (declared in the
# manifest and registered while a music is chosen).
.class public Lcom/tunevane/player/PlaybackReceiver;
.super Landroid/content/BroadcastReceiver;

.method public constructor <init>()V
    .locals 0
    invoke-direct {p0}, Landroid/content/BroadcastReceiver;-><init>()V
    return-void
.end method

.method public onReceive(Landroid/content/Context;Landroid/content/Intent;)V
    .locals 3
    if-eqz p2, :done
    invoke-virtual {p2}, Landroid/content/Intent;->getAction()Ljava/lang/String;
    move-result-object v0
    invoke-static {p1}, Lcom/tunevane/player/Playback;->get(Landroid/content/Context;)Lcom/tunevane/player/Playback;
    move-result-object v1
    const-string v2, "android.media.AUDIO_BECOMING_NOISY"    # AudioManager.ACTION_AUDIO_BECOMING_NOISY
    invoke-virtual {v2, v0}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    if-eqz v2, :not_noisy
    invoke-virtual {v1}, Lcom/tunevane/player/Playback;->pause()V
    return-void
    :not_noisy
    const-string v2, "android.intent.action.MEDIA_BUTTON"    # Intent.ACTION_MEDIA_BUTTON
    invoke-virtual {v2, v0}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    if-eqz v2, :done
    const-string v2, "android.intent.extra.KEY_EVENT"    # Intent.EXTRA_KEY_EVENT
    invoke-virtual {p2, v2}, Landroid/content/Intent;->getParcelableExtra(Ljava/lang/String;)Landroid/os/Parcelable;
    move-result-object v2
    instance-of v0, v2, Landroid/view/KeyEvent;
    if-eqz v0, :done
    check-cast v2, Landroid/view/KeyEvent;
    # a press arrives as a down and an up event: one action per press
    invoke-virtual {v2}, Landroid/view/KeyEvent;->getAction()I
    move-result v0
    if-nez v0, :done    # KeyEvent.ACTION_DOWN
    invoke-virtual {v2}, Landroid/view/KeyEvent;->getKeyCode()I
    move-result v0
    invoke-virtual {v1, v0}, Lcom/tunevane/player/Playback;->handleKey(I)V
    :done
    return-void
.end method
