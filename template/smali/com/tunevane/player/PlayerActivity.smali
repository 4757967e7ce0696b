# The player: the list of musics read from assets/musics.xml under the app's name and its background picture,
# and a bar with the playing music's name, its progress and times, and previous, play/pause and next buttons.
# A tapped music plays straight from its uncompressed asset; at its end the next one starts, after the last
# one playback stops. A music that cannot be played is announced briefly and skipped. Every call that can
# fail on a user's data (parsing, decoding, preparing, starting) is guarded, so nothing ends the app.
.class public Lcom/tunevane/player/PlayerActivity;
.super Landroid/app/Activity;

.implements Landroid/widget/AdapterView$OnItemClickListener;
.implements Landroid/view/View$OnClickListener;
.implements Landroid/media/MediaPlayer$OnCompletionListener;
.implements Landroid/media/MediaPlayer$OnErrorListener;
.implements Landroid/widget/SeekBar$OnSeekBarChangeListener;
.implements Ljava/lang/Runnable;
.implements Landroid/media/AudioManager$OnAudioFocusChangeListener;

.field private musics:Ljava/util/ArrayList;
.field private adapter:Lcom/tunevane/player/MusicAdapter;
.field private list:Landroid/widget/ListView;
.field private nowPlaying:Landroid/widget/TextView;
.field private elapsed:Landroid/widget/TextView;
.field private total:Landroid/widget/TextView;
.field private seek:Landroid/widget/SeekBar;
.field private playButton:Landroid/widget/ImageButton;
.field private handler:Landroid/os/Handler;
.field private player:Landroid/media/MediaPlayer;
.field private current:I
.field private tracking:Z
.field private toast:Landroid/widget/Toast;
.field private audio:Landroid/media/AudioManager;
.field private pausedByFocus:Z

.method public constructor <init>()V
    .registers 2
    invoke-direct {p0}, Landroid/app/Activity;-><init>()V
    const/4 v0, -0x1
    iput v0, p0, Lcom/tunevane/player/PlayerActivity;->current:I
    return-void
.end method

.method protected onCreate(Landroid/os/Bundle;)V
    .registers 6
    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V
    new-instance v0, Landroid/os/Handler;
    invoke-direct {v0}, Landroid/os/Handler;-><init>()V
    iput-object v0, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;
    new-instance v0, Ljava/util/ArrayList;
    invoke-direct {v0}, Ljava/util/ArrayList;-><init>()V
    iput-object v0, p0, Lcom/tunevane/player/PlayerActivity;->musics:Ljava/util/ArrayList;

    # the volume keys set the music volume
    const/4 v0, 0x3    # AudioManager.STREAM_MUSIC
    invoke-virtual {p0, v0}, Landroid/app/Activity;->setVolumeControlStream(I)V
    const-string v0, "audio"    # Context.AUDIO_SERVICE
    invoke-virtual {p0, v0}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v0
    check-cast v0, Landroid/media/AudioManager;
    iput-object v0, p0, Lcom/tunevane/player/PlayerActivity;->audio:Landroid/media/AudioManager;
    const v0, 0x7f030000    # R.layout.main
    invoke-virtual {p0, v0}, Landroid/app/Activity;->setContentView(I)V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->showBackground()V

    # the title: the app's name from musics.xml, else the activity's label
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->loadMusics()Ljava/lang/String;
    move-result-object v1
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
    iget-object v2, p0, Lcom/tunevane/player/PlayerActivity;->musics:Ljava/util/ArrayList;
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

    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateBar()V
    return-void
.end method

# Closing the app releases the player; the activity is not recreated when the phone turns (see the manifest's
# configChanges), so playback goes on then.
.method protected onDestroy()V
    .registers 2
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->releasePlayer()V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->abandonFocus()V
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->toast:Landroid/widget/Toast;
    if-eqz v0, :no_toast
    invoke-virtual {v0}, Landroid/widget/Toast;->cancel()V
    :no_toast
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

# Reads assets/musics.xml into the music list and answers the root's ApplicationName (null when absent).
# A damaged file keeps the musics read before the damage.
.method private loadMusics()Ljava/lang/String;
    .registers 10
    # v0 stream, v1 parser, v2 application name, v3 event, v4 text of the open music element,
    # v5 its display name, v6 its icon, v7 v8 scratch
    const/4 v0, 0x0
    const/4 v2, 0x0
    const/4 v4, 0x0
    const/4 v5, 0x0
    const/4 v6, 0x0
    :try_start
    invoke-virtual {p0}, Landroid/content/Context;->getAssets()Landroid/content/res/AssetManager;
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
    invoke-direct {p0, v7, v5, v6}, Lcom/tunevane/player/PlayerActivity;->addMusic(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V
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
    .registers 6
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
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->musics:Ljava/util/ArrayList;
    new-instance v1, Lcom/tunevane/player/Music;
    invoke-direct {v1, p1, p2, p3}, Lcom/tunevane/player/Music;-><init>(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V
    invoke-virtual {v0, v1}, Ljava/util/ArrayList;->add(Ljava/lang/Object;)Z
    :skip
    return-void
.end method

# Plays the music at index, or the first one after it that can be played; stops when none is left.
.method private play(I)V
    .registers 4
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->releasePlayer()V
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->musics:Ljava/util/ArrayList;
    invoke-virtual {v0}, Ljava/util/ArrayList;->size()I
    move-result v0
    :try_next
    if-ltz p1, :stop
    if-ge p1, v0, :stop
    invoke-direct {p0, p1}, Lcom/tunevane/player/PlayerActivity;->startMusic(I)Z
    move-result v1
    if-eqz v1, :failed
    return-void
    :failed
    invoke-direct {p0, p1}, Lcom/tunevane/player/PlayerActivity;->showCannotPlay(I)V
    add-int/lit8 p1, p1, 0x1
    goto :try_next
    :stop
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->stopAll()V
    return-void
.end method

# Starts the music at index from its asset; false, with nothing left open, when it cannot be played.
.method private startMusic(I)Z
    .registers 10
    # v0 asset descriptor, v1 player, v2 .. v7 the arguments of setDataSource (player, descriptor, offset,
    # length), later scratch
    const/4 v0, 0x0
    const/4 v1, 0x0
    :try_start
    iget-object v2, p0, Lcom/tunevane/player/PlayerActivity;->musics:Ljava/util/ArrayList;
    invoke-virtual {v2, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v2
    check-cast v2, Lcom/tunevane/player/Music;
    iget-object v2, v2, Lcom/tunevane/player/Music;->file:Ljava/lang/String;
    invoke-virtual {p0}, Landroid/content/Context;->getAssets()Landroid/content/res/AssetManager;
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
    invoke-virtual {v1, p0}, Landroid/media/MediaPlayer;->setOnCompletionListener(Landroid/media/MediaPlayer$OnCompletionListener;)V
    invoke-virtual {v1, p0}, Landroid/media/MediaPlayer;->setOnErrorListener(Landroid/media/MediaPlayer$OnErrorListener;)V
    invoke-virtual {v1}, Landroid/media/MediaPlayer;->prepare()V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->requestFocus()V
    invoke-virtual {v1}, Landroid/media/MediaPlayer;->start()V
    :try_end
    .catchall {:try_start .. :try_end} :failed

    iput-object v1, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    iput p1, p0, Lcom/tunevane/player/PlayerActivity;->current:I
    iget-object v2, p0, Lcom/tunevane/player/PlayerActivity;->adapter:Lcom/tunevane/player/MusicAdapter;
    invoke-virtual {v2, p1}, Lcom/tunevane/player/MusicAdapter;->setCurrent(I)V
    iget-object v2, p0, Lcom/tunevane/player/PlayerActivity;->list:Landroid/widget/ListView;
    invoke-virtual {v2, p1}, Landroid/widget/AbsListView;->smoothScrollToPosition(I)V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateBar()V
    iget-object v2, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;
    invoke-virtual {v2, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    invoke-virtual {v2, p0}, Landroid/os/Handler;->post(Ljava/lang/Runnable;)Z
    const/4 v2, 0x1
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

.method private showCannotPlay(I)V
    .registers 6
    :try_start
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->musics:Ljava/util/ArrayList;
    invoke-virtual {v0, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v0
    check-cast v0, Lcom/tunevane/player/Music;
    iget-object v0, v0, Lcom/tunevane/player/Music;->name:Ljava/lang/String;
    new-instance v1, Ljava/lang/StringBuilder;
    invoke-direct {v1}, Ljava/lang/StringBuilder;-><init>()V
    const v2, 0x7f040000    # R.string.cannot_play
    invoke-virtual {p0, v2}, Landroid/content/Context;->getString(I)Ljava/lang/String;
    move-result-object v2
    invoke-virtual {v1, v2}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    const-string v2, " "
    invoke-virtual {v1, v2}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v1, v0}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v1}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v1
    # a newer notice replaces the one still showing, so skipped musics do not queue up notices
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->toast:Landroid/widget/Toast;
    if-eqz v0, :no_old
    invoke-virtual {v0}, Landroid/widget/Toast;->cancel()V
    :no_old
    const/4 v2, 0x0    # Toast.LENGTH_SHORT
    invoke-static {p0, v1, v2}, Landroid/widget/Toast;->makeText(Landroid/content/Context;Ljava/lang/CharSequence;I)Landroid/widget/Toast;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/PlayerActivity;->toast:Landroid/widget/Toast;
    invoke-virtual {v0}, Landroid/widget/Toast;->show()V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

.method private releasePlayer()V
    .registers 3
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;
    if-eqz v0, :no_handler
    invoke-virtual {v0, p0}, Landroid/os/Handler;->removeCallbacks(Ljava/lang/Runnable;)V
    :no_handler
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    const/4 v1, 0x0
    iput-object v1, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    :try_start
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->release()V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

.method private stopAll()V
    .registers 3
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->releasePlayer()V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->abandonFocus()V
    const/4 v0, -0x1
    iput v0, p0, Lcom/tunevane/player/PlayerActivity;->current:I
    iget-object v1, p0, Lcom/tunevane/player/PlayerActivity;->adapter:Lcom/tunevane/player/MusicAdapter;
    invoke-virtual {v1, v0}, Lcom/tunevane/player/MusicAdapter;->setCurrent(I)V
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateBar()V
    return-void
.end method

# The bar: the playing music's name, the play/pause picture and the progress; when stopped, the hint.
.method private updateBar()V
    .registers 5
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    iget v1, p0, Lcom/tunevane/player/PlayerActivity;->current:I
    if-eqz v0, :idle
    if-ltz v1, :idle
    iget-object v2, p0, Lcom/tunevane/player/PlayerActivity;->musics:Ljava/util/ArrayList;
    invoke-virtual {v2, v1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v2
    check-cast v2, Lcom/tunevane/player/Music;
    iget-object v2, v2, Lcom/tunevane/player/Music;->name:Ljava/lang/String;
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->nowPlaying:Landroid/widget/TextView;
    invoke-virtual {v3, v2}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V
    iget-object v3, p0, Lcom/tunevane/player/PlayerActivity;->seek:Landroid/widget/SeekBar;
    const/4 v2, 0x1
    invoke-virtual {v3, v2}, Landroid/view/View;->setEnabled(Z)V

    const/4 v2, 0x0
    :try_start
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->isPlaying()Z
    move-result v2
    :try_end
    .catchall {:try_start .. :try_end} :state_known
    :state_known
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
    const v1, 0x7f040002    # R.string.idle
    invoke-virtual {v3, v1}, Landroid/widget/TextView;->setText(I)V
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
    # v0 player, v1 duration, v2 position, v3 view, v4 scratch
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    :try_start
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->getDuration()I
    move-result v1
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->getCurrentPosition()I
    move-result v2
    if-gez v1, :duration_known
    const/4 v1, 0x0
    :duration_known
    if-gez v2, :position_known
    const/4 v2, 0x0
    :position_known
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
    :try_end
    .catchall {:try_start .. :try_end} :done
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

# The progress ticker: twice a second while a player exists.
.method public run()V
    .registers 4
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateProgress()V
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->handler:Landroid/os/Handler;
    const-wide/16 v1, 0x1f4
    invoke-virtual {v0, p0, v1, v2}, Landroid/os/Handler;->postDelayed(Ljava/lang/Runnable;J)Z
    :done
    return-void
.end method

.method public onItemClick(Landroid/widget/AdapterView;Landroid/view/View;IJ)V
    .registers 6
    invoke-direct {p0, p3}, Lcom/tunevane/player/PlayerActivity;->play(I)V
    return-void
.end method

.method public onClick(Landroid/view/View;)V
    .registers 4
    invoke-virtual {p1}, Landroid/view/View;->getId()I
    move-result v0
    const v1, 0x7f050008    # R.id.previous
    if-ne v0, v1, :not_previous
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->previous()V
    return-void
    :not_previous
    const v1, 0x7f050009    # R.id.play
    if-ne v0, v1, :not_play
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->togglePlay()V
    return-void
    :not_play
    const v1, 0x7f05000a    # R.id.next
    if-ne v0, v1, :done
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->next()V
    :done
    return-void
.end method

# Back to the start of the playing music once it has played three seconds, else to the music before, passing
# backwards over musics that cannot be played (play would pass forwards, back to the music we came from); the
# first music, or one with none playable before it, starts again.
.method private previous()V
    .registers 4
    iget v0, p0, Lcom/tunevane/player/PlayerActivity;->current:I
    if-ltz v0, :done
    iget-object v1, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-eqz v1, :step_back
    const/4 v2, 0x0
    :try_start
    invoke-virtual {v1}, Landroid/media/MediaPlayer;->getCurrentPosition()I
    move-result v2
    :try_end
    .catchall {:try_start .. :try_end} :position_known
    :position_known
    const/16 v1, 0xbb8    # 3 s
    if-gt v2, v1, :restart
    :step_back
    if-eqz v0, :restart
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->releasePlayer()V
    move v1, v0
    :try_before
    add-int/lit8 v1, v1, -0x1
    if-ltz v1, :restart
    invoke-direct {p0, v1}, Lcom/tunevane/player/PlayerActivity;->startMusic(I)Z
    move-result v2
    if-nez v2, :done
    invoke-direct {p0, v1}, Lcom/tunevane/player/PlayerActivity;->showCannotPlay(I)V
    goto :try_before
    :restart
    invoke-direct {p0, v0}, Lcom/tunevane/player/PlayerActivity;->play(I)V
    :done
    return-void
.end method

.method private next()V
    .registers 3
    iget v0, p0, Lcom/tunevane/player/PlayerActivity;->current:I
    if-ltz v0, :done
    add-int/lit8 v0, v0, 0x1
    iget-object v1, p0, Lcom/tunevane/player/PlayerActivity;->musics:Ljava/util/ArrayList;
    invoke-virtual {v1}, Ljava/util/ArrayList;->size()I
    move-result v1
    if-ge v0, v1, :done
    invoke-direct {p0, v0}, Lcom/tunevane/player/PlayerActivity;->play(I)V
    :done
    return-void
.end method

# Pauses or resumes; when stopped, plays the list from its first music.
.method private togglePlay()V
    .registers 3
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-nez v0, :have_player
    const/4 v1, 0x0
    invoke-direct {p0, v1}, Lcom/tunevane/player/PlayerActivity;->play(I)V
    return-void
    :have_player
    :try_start
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->isPlaying()Z
    move-result v1
    if-eqz v1, :resume
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->pause()V
    const/4 v1, 0x0
    iput-boolean v1, p0, Lcom/tunevane/player/PlayerActivity;->pausedByFocus:Z
    goto :toggled
    :resume
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->requestFocus()V
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->start()V
    :try_end
    .catchall {:try_start .. :try_end} :toggled
    :toggled
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateBar()V
    return-void
.end method

.method public onCompletion(Landroid/media/MediaPlayer;)V
    .registers 3
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-ne p1, v0, :done
    iget v0, p0, Lcom/tunevane/player/PlayerActivity;->current:I
    add-int/lit8 v0, v0, 0x1
    invoke-direct {p0, v0}, Lcom/tunevane/player/PlayerActivity;->play(I)V
    :done
    return-void
.end method

# A music that fails while playing is announced and skipped like one that cannot start. Answering true keeps
# the player from also reporting a completion.
.method public onError(Landroid/media/MediaPlayer;II)Z
    .registers 6
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-ne p1, v0, :done
    iget v0, p0, Lcom/tunevane/player/PlayerActivity;->current:I
    invoke-direct {p0, v0}, Lcom/tunevane/player/PlayerActivity;->showCannotPlay(I)V
    add-int/lit8 v0, v0, 0x1
    invoke-direct {p0, v0}, Lcom/tunevane/player/PlayerActivity;->play(I)V
    :done
    const/4 v1, 0x1
    return v1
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
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    :try_start
    invoke-virtual {p1}, Landroid/widget/ProgressBar;->getProgress()I
    move-result v1
    invoke-virtual {v0, v1}, Landroid/media/MediaPlayer;->seekTo(I)V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateProgress()V
    return-void
.end method

# Audio focus: playback holds it from a start until it stops or the app closes (not between two musics, so
# that another app's paused sound does not come back for a moment). A call or another player pauses the music;
# after a passing loss it resumes by itself, after a lasting one the user resumes it. Ducking for a short
# sound is left to the system.
.method private requestFocus()V
    .registers 4
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->audio:Landroid/media/AudioManager;
    if-eqz v0, :done
    :try_start
    const/4 v1, 0x3    # AudioManager.STREAM_MUSIC
    const/4 v2, 0x1    # AudioManager.AUDIOFOCUS_GAIN
    invoke-virtual {v0, p0, v1, v2}, Landroid/media/AudioManager;->requestAudioFocus(Landroid/media/AudioManager$OnAudioFocusChangeListener;II)I
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/tunevane/player/PlayerActivity;->pausedByFocus:Z
    return-void
.end method

.method private abandonFocus()V
    .registers 2
    const/4 v0, 0x0
    iput-boolean v0, p0, Lcom/tunevane/player/PlayerActivity;->pausedByFocus:Z
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->audio:Landroid/media/AudioManager;
    if-eqz v0, :done
    :try_start
    invoke-virtual {v0, p0}, Landroid/media/AudioManager;->abandonAudioFocus(Landroid/media/AudioManager$OnAudioFocusChangeListener;)I
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method

.method public onAudioFocusChange(I)V
    .registers 4
    iget-object v0, p0, Lcom/tunevane/player/PlayerActivity;->player:Landroid/media/MediaPlayer;
    if-eqz v0, :done
    :try_start
    const/4 v1, 0x1    # AudioManager.AUDIOFOCUS_GAIN
    if-ne p1, v1, :not_gain
    iget-boolean v1, p0, Lcom/tunevane/player/PlayerActivity;->pausedByFocus:Z
    if-eqz v1, :refresh
    const/4 v1, 0x0
    iput-boolean v1, p0, Lcom/tunevane/player/PlayerActivity;->pausedByFocus:Z
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->start()V
    goto :refresh
    :not_gain
    const/4 v1, -0x3    # AudioManager.AUDIOFOCUS_LOSS_TRANSIENT_CAN_DUCK
    if-eq p1, v1, :refresh
    if-gez p1, :refresh
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->isPlaying()Z
    move-result v1
    if-eqz v1, :refresh
    invoke-virtual {v0}, Landroid/media/MediaPlayer;->pause()V
    const/4 v1, 0x1
    iput-boolean v1, p0, Lcom/tunevane/player/PlayerActivity;->pausedByFocus:Z
    const/4 v1, -0x1    # AudioManager.AUDIOFOCUS_LOSS: lasting
    if-ne p1, v1, :refresh
    const/4 v1, 0x0
    iput-boolean v1, p0, Lcom/tunevane/player/PlayerActivity;->pausedByFocus:Z
    :try_end
    .catchall {:try_start .. :try_end} :refresh
    :refresh
    invoke-direct {p0}, Lcom/tunevane/player/PlayerActivity;->updateBar()V
    :done
    return-void
.end method
