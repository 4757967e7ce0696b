# The player's screen: the list of musics under the app's name and its background picture, and a bar with the
# playing music's name, its progress and times, and previous, play/pause and next buttons. Playback itself
# lives in Playback and goes on without the screen: closing, turning or recreating the screen does not touch it.
.class public Lcom/tunevane/player/PlayerActivity;
.super Landroid/app/Activity;

.implements Landroid/widget/AdapterView$OnItemClickListener;
.implements Landroid/view/View$OnClickListener;
.implements Landroid/widget/SeekBar$OnSeekBarChangeListener;
.implements Ljava/lang/Runnable;

.field private playback:Lcom/tunevane/player/Playback;
.field private adapter:Lcom/tunevane/player/MusicAdapter;
.field private list:Landroid/widget/ListView;
.field private nowPlaying:Landroid/widget/TextView;
.field private elapsed:Landroid/widget/TextView;
.field private total:Landroid/widget/TextView;
.field private seek:Landroid/widget/SeekBar;
.field private playButton:Landroid/widget/ImageButton;
.field private handler:Landroid/os/Handler;
.field private tracking:Z
.field private visible:Z
.field private shown:I

.method public constructor <init>()V
    .registers 1
    invoke-direct {p0}, Landroid/app/Activity;-><init>()V
    return-void
.end method

.method protected onCreate(Landroid/os/Bundle;)V
    .registers 6
    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V
    new-instance v0, Landroid/os/Handler;
    invoke-direct {v0}, Landroid/os/Handler;-><init>()V
    iput-object v0, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;

    # the volume keys set the music volume
    const/4 v0, 0x3    # AudioManager.STREAM_MUSIC
    invoke-virtual {p0, v0}, Landroid/app/Activity;->setVolumeControlStream(I)V
    const v0, 0x7f030000    # R.layout.main
    invoke-virtual {p0, v0}, Landroid/app/Activity;->setContentView(I)V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->showBackground()V
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x15
    if-lt v0, v1, :framed
    invoke-static {p0}, Lcom/tunevane/player/Api21;->edgeToEdge(Landroid/app/Activity;)V
    :framed

    # the title: the app's name from musics.xml, else the activity's label
    invoke-static {p0}, Lcom/tunevane/player/Playback;->get(Landroid/content/Context;)Lcom/tunevane/player/Playback;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    iget-object v1, v0, Lcom/tunevane/player/Playback;->appName:Ljava/lang/String;
    const v0, 0x7f050001    # R.id.title
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v2
    check-cast v2, Landroid/widget/TextView;
    if-eqz v1, :no_name
    invoke-virtual {v1}, Ljava/lang/String;->trim()Ljava/lang/String;
    move-result-object v0
    invoke-virtual {v0}, Ljava/lang/String;->length()I
    move-result v0
    if-eqz v0, :no_name
    invoke-virtual {v2, v1}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    invoke-virtual {p0, v1}, Landroid/app/Activity;->setTitle(Ljava/lang/CharSequence;)V
    goto :named
    :no_name
    invoke-virtual {p0}, Landroid/app/Activity;->getTitle()Ljava/lang/CharSequence;
    move-result-object v0
    invoke-virtual {v2, v0}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    :named

    const v0, 0x7f050002    # R.id.list
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    check-cast v1, Landroid/widget/ListView;
    iput-object v1, p0, Lcom/tunevane/player/PlayerActivity;->list:Landroid/widget/ListView;
    const v0, 0x7f050003    # R.id.empty
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v0
    invoke-virtual {v1, v0}, Landroid/widget/AdapterView;->setEmptyView(Landroid/view/View;)V
    new-instance v0, Lcom/tunevane/player/MusicAdapter;
    iget-object v2, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    iget-object v2, v2, Lcom/tunevane/player/Playback;->musics:Ljava/util/ArrayList;
    invoke-direct {v0, p0, v2}, Lcom/tunevane/player/MusicAdapter;-><init>(Landroid/content/Context;Ljava/util/ArrayList;)V
    iput-object v0, p0, Lcom/tunevane/player/PlayerActivity;->adapter:Lcom/tunevane/player/MusicAdapter;
    invoke-virtual {v1, v0}, Landroid/widget/ListView;->setAdapter(Landroid/widget/ListAdapter;)V
    invoke-virtual {v1, p0}, Landroid/widget/AdapterView;->setOnItemClickListener(Landroid/widget/AdapterView$OnItemClickListener;)V

    const v0, 0x7f050004    # R.id.now_playing
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    check-cast v1, Landroid/widget/TextView;
    iput-object v1, p0, Lcom/tunevane/player/PlayerActivity;->nowPlaying:Landroid/widget/TextView;
    const v0, 0x7f050005    # R.id.elapsed
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    check-cast v1, Landroid/widget/TextView;
    iput-object v1, p0, Lcom/tunevane/player/PlayerActivity;->elapsed:Landroid/widget/TextView;
    const v0, 0x7f050007    # R.id.total
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    check-cast v1, Landroid/widget/TextView;
    iput-object v1, p0, Lcom/tunevane/player/PlayerActivity;->total:Landroid/widget/TextView;
    const v0, 0x7f050006    # R.id.seek
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    check-cast v1, Landroid/widget/SeekBar;
    iput-object v1, p0, Lcom/tunevane/player/PlayerActivity;->seek:Landroid/widget/SeekBar;
    invoke-virtual {v1, p0}, Landroid/widget/SeekBar;->setOnSeekBarChangeListener(Landroid/widget/SeekBar$OnSeekBarChangeListener;)V

    const v0, 0x7f050009    # R.id.play
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    check-cast v1, Landroid/widget/ImageButton;
    iput-object v1, p0, Lcom/tunevane/player/PlayerActivity;->playButton:Landroid/widget/ImageButton;
    invoke-virtual {v1, p0}, Landroid/view/View;->setOnClickListener(Landroid/view/View$OnClickListener;)V
    const v0, 0x7f050008    # R.id.previous
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    invoke-virtual {v1, p0}, Landroid/view/View;->setOnClickListener(Landroid/view/View$OnClickListener;)V
    const v0, 0x7f05000a    # R.id.next
    invoke-virtual {p0, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v1
    invoke-virtual {v1, p0}, Landroid/view/View;->setOnClickListener(Landroid/view/View$OnClickListener;)V

    const/4 v0, -0x1
    iput v0, p0, Lcom/tunevane/player/PlayerActivity;->shown:I
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0, p0}, Lcom/tunevane/player/Playback;->setScreen(Lcom/tunevane/player/PlayerActivity;)V
    invoke-virtual {p0}, Lcom/tunevane/player/PlayerActivity;->refresh()V
    return-void
.end method

.method protected onStart()V
    .registers 2
    invoke-super {p0}, Landroid/app/Activity;->onStart()V
    const/4 v0, 0x1
    iput-boolean v0, p0, Lcom/tunevane/player/PlayerActivity;->visible:Z
    invoke-virtual {p0}, Lcom/tunevane/player/PlayerActivity;->refresh()V
    return-void
.end method

# Out of sight, the ticker stops, and the position is saved in case the system ends the process.
.method protected onStop()V
    .registers 2
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/tunevane/player/PlayerActivity;->visible:Z
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->remember()V
    invoke-super {p0}, Landroid/app/Activity;->onStop()V
    return-void
.end method

# Closing the screen leaves the music to the service and its notification.
.method protected onDestroy()V
    .registers 2
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0, p0}, Lcom/tunevane/player/Playback;->leaveScreen(Lcom/tunevane/player/PlayerActivity;)V
    invoke-super {p0}, Landroid/app/Activity;->onDestroy()V
    return-void
.end method

# Shows res/drawable/background.png subsampled to about the screen's pixel count: the picture is the user's
# choice and may be far larger than the screen.
.method private showBackground()V
    .registers 11
    # v0 resources, v1 options, v2 metrics, v3 int scratch, v4 v5 pixel budget, v6 v7 width and height,
    # v8 image view, v9 bitmap
    :try_start
    const v3, 0x7f050000    # R.id.background
    invoke-virtual {p0, v3}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v8
    check-cast v8, Landroid/widget/ImageView;
    invoke-virtual {p0}, Landroid/content/Context;->getResources()Landroid/content/res/Resources;
    move-result-object v0
    invoke-virtual {v0}, Landroid/content/res/Resources;->getDisplayMetrics()Landroid/util/DisplayMetrics;
    move-result-object v2
    iget v3, v2, Landroid/util/DisplayMetrics;->widthPixels:I
    int-to-long v4, v3
    iget v3, v2, Landroid/util/DisplayMetrics;->heightPixels:I
    int-to-long v6, v3
    mul-long/2addr v4, v6

    new-instance v1, Landroid/graphics/BitmapFactory$Options;
    invoke-direct {v1}, Landroid/graphics/BitmapFactory$Options;-><init>()V
    const/4 v3, 0x1
    iput-boolean v3, v1, Landroid/graphics/BitmapFactory$Options;->inJustDecodeBounds:Z
    const/4 v3, 0x0
    iput-boolean v3, v1, Landroid/graphics/BitmapFactory$Options;->inScaled:Z
    const v3, 0x7f020000    # R.drawable.background
    invoke-static {v0, v3, v1}, Landroid/graphics/BitmapFactory;->decodeResource(Landroid/content/res/Resources;ILandroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;
    iget v6, v1, Landroid/graphics/BitmapFactory$Options;->outWidth:I
    iget v7, v1, Landroid/graphics/BitmapFactory$Options;->outHeight:I
    invoke-static {v6, v7, v4, v5}, Lcom/tunevane/player/MusicAdapter;->sampleSize(IIJ)I
    move-result v6

    new-instance v1, Landroid/graphics/BitmapFactory$Options;
    invoke-direct {v1}, Landroid/graphics/BitmapFactory$Options;-><init>()V
    iput v6, v1, Landroid/graphics/BitmapFactory$Options;->inSampleSize:I
    const/4 v7, 0x0
    iput-boolean v7, v1, Landroid/graphics/BitmapFactory$Options;->inScaled:Z
    invoke-static {v0, v3, v1}, Landroid/graphics/BitmapFactory;->decodeResource(Landroid/content/res/Resources;ILandroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;
    move-result-object v9
    if-eqz v9, :done
    invoke-virtual {v8, v9}, Landroid/widget/ImageView;->setImageBitmap(Landroid/graphics/Bitmap;)V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

# Shows the playback as it is now: the marked row (scrolled to when it changes), the bar and the ticker.
.method refresh()V
    .registers 3
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    iget v0, v0, Lcom/tunevane/player/Playback;->current:I
    iget v1, p0, Lcom/tunevane/player/PlayerActivity;->shown:I
    if-eq v0, v1, :same
    iput v0, p0, Lcom/tunevane/player/PlayerActivity;->shown:I
    iget-object v1, p0, Lcom/tunevane/player/PlayerActivity;->adapter:Lcom/tunevane/player/MusicAdapter;
    invoke-virtual {v1, v0}, Lcom/tunevane/player/MusicAdapter;->setCurrent(I)V
    if-ltz v0, :same
    iget-object v1, p0, Lcom/tunevane/player/PlayerActivity;->list:Landroid/widget/ListView;
    invoke-virtual {v1, v0}, Landroid/widget/AbsListView;->smoothScrollToPosition(I)V
    :same
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateBar()V
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->ticking()Z
    move-result v1
    if-eqz v1, :done
    invoke-virtual {v0, p0}, Landroid/os/Handler;->post(Ljava/lang/Runnable;)Z
    :done
    return-void
.end method

# The ticker runs only while a music plays and the screen is seen.
.method private ticking()Z
    .registers 2
    iget-boolean v0, p0, Lcom/tunevane/player/PlayerActivity;->visible:Z
    if-eqz v0, :done
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v0
    :done
    return v0
.end method

# The bar: the chosen music's name, the play/pause picture and the progress; when stopped, the offer to go on
# with the music that played last, else the hint.
.method private updateBar()V
    .registers 6
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    iget v1, v0, Lcom/tunevane/player/Playback;->current:I
    if-ltz v1, :idle
    invoke-virtual {v0, v1}, Lcom/tunevane/player/Playback;->name(I)Ljava/lang/String;
    move-result-object v2
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->nowPlaying:Landroid/widget/TextView;
    invoke-virtual {v3, v2}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->seek:Landroid/widget/SeekBar;
    const/4 v2, 0x1
    invoke-virtual {v3, v2}, Landroid/view/View;->setEnabled(Z)V
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->playing()Z
    move-result v2
    const v1, 0x1080024    # android.R.drawable.ic_media_play
    if-eqz v2, :show_state
    const v1, 0x1080023    # android.R.drawable.ic_media_pause
    :show_state
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->playButton:Landroid/widget/ImageButton;
    invoke-virtual {v3, v1}, Landroid/widget/ImageView;->setImageResource(I)V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateProgress()V
    return-void

    :idle
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->nowPlaying:Landroid/widget/TextView;
    iget v1, v0, Lcom/tunevane/player/Playback;->resumeIndex:I
    if-gez v1, :offer
    const v1, 0x7f040002    # R.string.idle
    invoke-virtual {v3, v1}, Landroid/widget/TextView;->setText(I)V
    goto :offered
    :offer
    new-instance v2, Ljava/lang/StringBuilder;
    invoke-direct {v2}, Ljava/lang/StringBuilder;-><init>()V
    const v4, 0x7f040006    # R.string.go_on
    invoke-virtual {p0, v4}, Landroid/content/Context;->getString(I)Ljava/lang/String;
    move-result-object v4
    invoke-virtual {v2, v4}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    const/16 v4, 0x20
    invoke-virtual {v2, v4}, Ljava/lang/StringBuilder;->append(C)Ljava/lang/StringBuilder;
    invoke-virtual {v0, v1}, Lcom/tunevane/player/Playback;->name(I)Ljava/lang/String;
    move-result-object v4
    invoke-virtual {v2, v4}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    const-string v4, ", "
    invoke-virtual {v2, v4}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    iget v4, v0, Lcom/tunevane/player/Playback;->resumePosition:I
    invoke-static {v4}, Lcom/tunevane/player/PlayerActivity;->formatTime(I)Ljava/lang/String;
    move-result-object v4
    invoke-virtual {v2, v4}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v2}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v2
    invoke-virtual {v3, v2}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    :offered
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->seek:Landroid/widget/SeekBar;
    const/4 v1, 0x0
    invoke-virtual {v3, v1}, Landroid/widget/ProgressBar;->setProgress(I)V
    const/4 v1, 0x0
    invoke-virtual {v3, v1}, Landroid/view/View;->setEnabled(Z)V
    const-string v1, "0:00"
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->elapsed:Landroid/widget/TextView;
    invoke-virtual {v3, v1}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->total:Landroid/widget/TextView;
    invoke-virtual {v3, v1}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->playButton:Landroid/widget/ImageButton;
    const v1, 0x1080024    # android.R.drawable.ic_media_play
    invoke-virtual {v3, v1}, Landroid/widget/ImageView;->setImageResource(I)V
    return-void
.end method

# Elapsed and total time and the progress bar; the bar is left alone while the user drags it.
.method private updateProgress()V
    .registers 6
    # v0 playback, v1 duration, v2 position, v3 view, v4 scratch
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->duration()I
    move-result v1
    invoke-virtual {v0}, Lcom/tunevane/player/Playback;->position()I
    move-result v2
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->total:Landroid/widget/TextView;
    invoke-static {v1}, Lcom/tunevane/player/PlayerActivity;->formatTime(I)Ljava/lang/String;
    move-result-object v4
    invoke-virtual {v3, v4}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    iget-boolean v4, p0, Lcom/tunevane/player/PlayerActivity;->tracking:Z
    if-nez v4, :done
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->seek:Landroid/widget/SeekBar;
    invoke-virtual {v3, v1}, Landroid/widget/ProgressBar;->setMax(I)V
    invoke-virtual {v3, v2}, Landroid/widget/ProgressBar;->setProgress(I)V
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->elapsed:Landroid/widget/TextView;
    invoke-static {v2}, Lcom/tunevane/player/PlayerActivity;->formatTime(I)Ljava/lang/String;
    move-result-object v4
    invoke-virtual {v3, v4}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    :done
    return-void
.end method

# Milliseconds as minutes and two-digit seconds, 3:07.
.method static formatTime(I)Ljava/lang/String;
    .registers 5
    # v0 seconds, v1 minutes, v2 text, v3 scratch
    div-int/lit16 v0, p0, 0x3e8
    div-int/lit8 v1, v0, 0x3c
    rem-int/lit8 v0, v0, 0x3c
    new-instance v2, Ljava/lang/StringBuilder;
    invoke-direct {v2}, Ljava/lang/StringBuilder;-><init>()V
    invoke-virtual {v2, v1}, Ljava/lang/StringBuilder;->append(I)Ljava/lang/StringBuilder;
    const/16 v3, 0x3a    # ':'
    invoke-virtual {v2, v3}, Ljava/lang/StringBuilder;->append(C)Ljava/lang/StringBuilder;
    const/16 v3, 0xa
    if-ge v0, v3, :two_digits
    const/16 v3, 0x30    # '0'
    invoke-virtual {v2, v3}, Ljava/lang/StringBuilder;->append(C)Ljava/lang/StringBuilder;
    :two_digits
    invoke-virtual {v2, v0}, Ljava/lang/StringBuilder;->append(I)Ljava/lang/StringBuilder;
    invoke-virtual {v2}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v3
    return-object v3
.end method

# The progress ticker: twice a second while a music plays and the screen is seen.
.method public run()V
    .registers 4
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateProgress()V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->ticking()Z
    move-result v0
    if-eqz v0, :done
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;
    const-wide/16 v1, 0x1f4
    invoke-virtual {v0, p0, v1, v2}, Landroid/os/Handler;->postDelayed(Ljava/lang/Runnable;J)Z
    :done
    return-void
.end method

.method public onItemClick(Landroid/widget/AdapterView;Landroid/view/View;IJ)V
    .registers 8
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0, p0}, Lcom/tunevane/player/Playback;->askNotifications(Landroid/app/Activity;)V
    const/4 v1, 0x1
    invoke-virtual {v0, p3, v1}, Lcom/tunevane/player/Playback;->play(II)V
    return-void
.end method

.method public onClick(Landroid/view/View;)V
    .registers 5
    iget-object v2, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {p1}, Landroid/view/View;->getId()I
    move-result v0
    const v1, 0x7f050008    # R.id.previous
    if-ne v0, v1, :not_previous
    invoke-virtual {v2}, Lcom/tunevane/player/Playback;->previous()V
    return-void
    :not_previous
    const v1, 0x7f050009    # R.id.play
    if-ne v0, v1, :not_play
    invoke-virtual {v2, p0}, Lcom/tunevane/player/Playback;->askNotifications(Landroid/app/Activity;)V
    invoke-virtual {v2}, Lcom/tunevane/player/Playback;->toggle()V
    return-void
    :not_play
    const v1, 0x7f05000a    # R.id.next
    if-ne v0, v1, :done
    invoke-virtual {v2}, Lcom/tunevane/player/Playback;->next()V
    :done
    return-void
.end method

.method public onProgressChanged(Landroid/widget/SeekBar;IZ)V
    .registers 6
    if-eqz p3, :done
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->elapsed:Landroid/widget/TextView;
    invoke-static {p2}, Lcom/tunevane/player/PlayerActivity;->formatTime(I)Ljava/lang/String;
    move-result-object v1
    invoke-virtual {v0, v1}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    :done
    return-void
.end method

.method public onStartTrackingTouch(Landroid/widget/SeekBar;)V
    .registers 3
    const/4 v0, 0x1
    iput-boolean v0, p0, Lcom/tunevane/player/PlayerActivity;->tracking:Z
    return-void
.end method

.method public onStopTrackingTouch(Landroid/widget/SeekBar;)V
    .registers 4
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/tunevane/player/PlayerActivity;->tracking:Z
    invoke-virtual {p1}, Landroid/widget/ProgressBar;->getProgress()I
    move-result v1
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->playback:Lcom/tunevane/player/Playback;
    invoke-virtual {v0, v1}, Lcom/tunevane/player/Playback;->seekTo(I)V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateProgress()V
    return-void
.end method

