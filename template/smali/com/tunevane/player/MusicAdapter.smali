# The rows of the music list: each music's icon (its own asset, else default_icon.png, else the launcher
# icon) and its display name; the row of the music being played is marked.
.class final Lcom/tunevane/player/MusicAdapter;
.super Landroid/widget/BaseAdapter;

.field private final musics:Ljava/util/ArrayList;
.field private final inflater:Landroid/view/LayoutInflater;
.field private final assets:Landroid/content/res/AssetManager;
.field private final defaultIcon:Landroid/graphics/Bitmap;
.field private current:I
.field private cachedIcons:I
.field private iconSize:I

.method constructor <init>(Landroid/content/Context;Ljava/util/ArrayList;)V
    .registers 4
    invoke-direct {p0}, Landroid/widget/BaseAdapter;-><init>()V
    iput-object p2, p0, Lcom/tunevane/player/MusicAdapter;->musics:Ljava/util/ArrayList;
    invoke-static {p1}, Landroid/view/LayoutInflater;->from(Landroid/content/Context;)Landroid/view/LayoutInflater;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/MusicAdapter;->inflater:Landroid/view/LayoutInflater;
    invoke-virtual {p1}, Landroid/content/Context;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/MusicAdapter;->assets:Landroid/content/res/AssetManager;
    # the row shows its icon at 48 by 48 density-independent pixels
    invoke-virtual {p1}, Landroid/content/Context;->getResources()Landroid/content/res/Resources;
    move-result-object v0
    invoke-virtual {v0}, Landroid/content/res/Resources;->getDisplayMetrics()Landroid/util/DisplayMetrics;
    move-result-object v0
    iget v0, v0, Landroid/util/DisplayMetrics;->density:F
    const/high16 v1, 0x42400000    # 48.0
    mul-float/2addr v0, v1
    float-to-int v0, v0
    if-gtz v0, :sized
    const/16 v0, 0x30
    :sized
    iput v0, p0, Lcom/tunevane/player/MusicAdapter;->iconSize:I
    const-string v0, "default_icon.png"
    invoke-direct {p0, v0}, Lcom/tunevane/player/MusicAdapter;->loadIcon(Ljava/lang/String;)Landroid/graphics/Bitmap;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/MusicAdapter;->defaultIcon:Landroid/graphics/Bitmap;
    const/4 v0, -0x1
    iput v0, p0, Lcom/tunevane/player/MusicAdapter;->current:I
    return-void
.end method

.method public getCount()I
    .registers 2
    iget-object v0, p0, Lcom/tunevane/player/MusicAdapter;->musics:Ljava/util/ArrayList;
    invoke-virtual {v0}, Ljava/util/ArrayList;->size()I
    move-result v0
    return v0
.end method

.method public getItem(I)Ljava/lang/Object;
    .registers 3
    iget-object v0, p0, Lcom/tunevane/player/MusicAdapter;->musics:Ljava/util/ArrayList;
    invoke-virtual {v0, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v0
    return-object v0
.end method

.method public getItemId(I)J
    .registers 4
    int-to-long v0, p1
    return-wide v0
.end method

# Marks the row at index (-1: none) and redraws the list.
.method setCurrent(I)V
    .registers 2
    iput p1, p0, Lcom/tunevane/player/MusicAdapter;->current:I
    invoke-virtual {p0}, Landroid/widget/BaseAdapter;->notifyDataSetChanged()V
    return-void
.end method

.method public getView(ILandroid/view/View;Landroid/view/ViewGroup;)Landroid/view/View;
    .registers 10
    # v0 row, v1 music, v2 name view, v3 icon view, v4 v5 scratch
    move-object v0, p2
    if-nez v0, :have_row
    iget-object v4, p0, Lcom/tunevane/player/MusicAdapter;->inflater:Landroid/view/LayoutInflater;
    const v5, 0x7f030001    # R.layout.row
    const/4 v1, 0x0
    invoke-virtual {v4, v5, p3, v1}, Landroid/view/LayoutInflater;->inflate(ILandroid/view/ViewGroup;Z)Landroid/view/View;
    move-result-object v0

    :have_row
    iget-object v4, p0, Lcom/tunevane/player/MusicAdapter;->musics:Ljava/util/ArrayList;
    invoke-virtual {v4, p1}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v1
    check-cast v1, Lcom/tunevane/player/Music;
    const v4, 0x7f05000c    # R.id.row_name
    invoke-virtual {v0, v4}, Landroid/view/View;->findViewById(I)Landroid/view/View;
    move-result-object v2
    check-cast v2, Landroid/widget/TextView;
    const v4, 0x7f05000b    # R.id.row_icon
    invoke-virtual {v0, v4}, Landroid/view/View;->findViewById(I)Landroid/view/View;
    move-result-object v3
    check-cast v3, Landroid/widget/ImageView;

    iget-object v4, v1, Lcom/tunevane/player/Music;->name:Ljava/lang/String;
    invoke-virtual {v2, v4}, Landroid/widget/TextView;->setText(Ljava/lang/CharSequence;)V

    invoke-direct {p0, v1}, Lcom/tunevane/player/MusicAdapter;->iconOf(Lcom/tunevane/player/Music;)Landroid/graphics/Bitmap;
    move-result-object v4
    if-eqz v4, :no_bitmap
    invoke-virtual {v3, v4}, Landroid/widget/ImageView;->setImageBitmap(Landroid/graphics/Bitmap;)V
    goto :icon_shown
    :no_bitmap
    const v4, 0x7f060000    # R.mipmap.icon
    invoke-virtual {v3, v4}, Landroid/widget/ImageView;->setImageResource(I)V
    :icon_shown

    iget v4, p0, Lcom/tunevane/player/MusicAdapter;->current:I
    if-ne p1, v4, :not_current
    const v4, -0x7fcc4a1b    # 0x8033B5E5: half-transparent blue
    invoke-virtual {v0, v4}, Landroid/view/View;->setBackgroundColor(I)V
    sget-object v4, Landroid/graphics/Typeface;->DEFAULT_BOLD:Landroid/graphics/Typeface;
    invoke-virtual {v2, v4}, Landroid/widget/TextView;->setTypeface(Landroid/graphics/Typeface;)V
    goto :marked
    :not_current
    const/4 v4, 0x0
    invoke-virtual {v0, v4}, Landroid/view/View;->setBackgroundColor(I)V
    sget-object v4, Landroid/graphics/Typeface;->DEFAULT:Landroid/graphics/Typeface;
    invoke-virtual {v2, v4}, Landroid/widget/TextView;->setTypeface(Landroid/graphics/Typeface;)V
    :marked
    return-object v0
.end method

# The picture of a row: the music's own icon, decoded once, else the default icon (null when neither exists).
# At most 64 decoded icons are kept, so that a long list cannot exhaust the memory.
.method private iconOf(Lcom/tunevane/player/Music;)Landroid/graphics/Bitmap;
    .registers 4
    iget-boolean v0, p1, Lcom/tunevane/player/Music;->iconLoaded:Z
    if-nez v0, :loaded
    iget v0, p0, Lcom/tunevane/player/MusicAdapter;->cachedIcons:I
    const/16 v1, 0x40
    if-lt v0, v1, :room
    invoke-direct {p0}, Lcom/tunevane/player/MusicAdapter;->dropIcons()V
    :room
    const/4 v0, 0x1
    iput-boolean v0, p1, Lcom/tunevane/player/Music;->iconLoaded:Z
    iget-object v0, p1, Lcom/tunevane/player/Music;->icon:Ljava/lang/String;
    invoke-direct {p0, v0}, Lcom/tunevane/player/MusicAdapter;->loadIcon(Ljava/lang/String;)Landroid/graphics/Bitmap;
    move-result-object v0
    iput-object v0, p1, Lcom/tunevane/player/Music;->bitmap:Landroid/graphics/Bitmap;
    if-eqz v0, :loaded
    iget v0, p0, Lcom/tunevane/player/MusicAdapter;->cachedIcons:I
    add-int/lit8 v0, v0, 0x1
    iput v0, p0, Lcom/tunevane/player/MusicAdapter;->cachedIcons:I
    :loaded
    iget-object v0, p1, Lcom/tunevane/player/Music;->bitmap:Landroid/graphics/Bitmap;
    if-nez v0, :own
    iget-object v0, p0, Lcom/tunevane/player/MusicAdapter;->defaultIcon:Landroid/graphics/Bitmap;
    :own
    return-object v0
.end method

.method private dropIcons()V
    .registers 7
    # v0 list, v1 count, v2 index, v3 music, v4 null, v5 false
    iget-object v0, p0, Lcom/tunevane/player/MusicAdapter;->musics:Ljava/util/ArrayList;
    invoke-virtual {v0}, Ljava/util/ArrayList;->size()I
    move-result v1
    const/4 v2, 0x0
    const/4 v4, 0x0
    const/4 v5, 0x0
    :loop
    if-ge v2, v1, :done
    invoke-virtual {v0, v2}, Ljava/util/ArrayList;->get(I)Ljava/lang/Object;
    move-result-object v3
    check-cast v3, Lcom/tunevane/player/Music;
    iput-object v4, v3, Lcom/tunevane/player/Music;->bitmap:Landroid/graphics/Bitmap;
    iput-boolean v5, v3, Lcom/tunevane/player/Music;->iconLoaded:Z
    add-int/lit8 v2, v2, 0x1
    goto :loop
    :done
    iput v5, p0, Lcom/tunevane/player/MusicAdapter;->cachedIcons:I
    return-void
.end method

# Decodes a picture asset at the size a row shows it; null when the name is
# empty or the asset is missing or no picture.
.method private loadIcon(Ljava/lang/String;)Landroid/graphics/Bitmap;
    .registers 9
    # v0 stream, v1 options, v2 v3 scratch, v4 v5 pixel budget, v6 bitmap
    const/4 v0, 0x0
    if-eqz p1, :none
    invoke-virtual {p1}, Ljava/lang/String;->length()I
    move-result v2
    if-eqz v2, :none

    :try_start
    new-instance v1, Landroid/graphics/BitmapFactory$Options;
    invoke-direct {v1}, Landroid/graphics/BitmapFactory$Options;-><init>()V
    const/4 v2, 0x1
    iput-boolean v2, v1, Landroid/graphics/BitmapFactory$Options;->inJustDecodeBounds:Z
    iget-object v2, p0, Lcom/tunevane/player/MusicAdapter;->assets:Landroid/content/res/AssetManager;
    invoke-virtual {v2, p1}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    const/4 v2, 0x0
    invoke-static {v0, v2, v1}, Landroid/graphics/BitmapFactory;->decodeStream(Ljava/io/InputStream;Landroid/graphics/Rect;Landroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;
    invoke-virtual {v0}, Ljava/io/InputStream;->close()V
    const/4 v0, 0x0

    # the largest subsampling that still covers the row's icon, and a very long picture no larger than four
    # icons a side
    iget v2, v1, Landroid/graphics/BitmapFactory$Options;->outWidth:I
    iget v3, v1, Landroid/graphics/BitmapFactory$Options;->outHeight:I
    iget v4, p0, Lcom/tunevane/player/MusicAdapter;->iconSize:I
    invoke-static {v2, v3, v4}, Lcom/tunevane/player/MusicAdapter;->fitSample(III)I
    move-result v6
    mul-int/lit8 v4, v4, 0x4
    int-to-long v4, v4
    mul-long/2addr v4, v4
    invoke-static {v2, v3, v4, v5}, Lcom/tunevane/player/MusicAdapter;->sampleSize(IIJ)I
    move-result v2
    if-ge v2, v6, :sample_known
    move v2, v6
    :sample_known
    new-instance v1, Landroid/graphics/BitmapFactory$Options;
    invoke-direct {v1}, Landroid/graphics/BitmapFactory$Options;-><init>()V
    iput v2, v1, Landroid/graphics/BitmapFactory$Options;->inSampleSize:I

    iget-object v2, p0, Lcom/tunevane/player/MusicAdapter;->assets:Landroid/content/res/AssetManager;
    invoke-virtual {v2, p1}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v0
    const/4 v2, 0x0
    invoke-static {v0, v2, v1}, Landroid/graphics/BitmapFactory;->decodeStream(Ljava/io/InputStream;Landroid/graphics/Rect;Landroid/graphics/BitmapFactory$Options;)Landroid/graphics/Bitmap;
    move-result-object v6
    invoke-virtual {v0}, Ljava/io/InputStream;->close()V
    :try_end
    .catchall {:try_start .. :try_end} :failed
    return-object v6

    :failed
    invoke-static {v0}, Lcom/tunevane/player/MusicAdapter;->closeQuietly(Ljava/io/InputStream;)V
    :none
    const/4 v0, 0x0
    return-object v0
.end method

# The largest power of two by which a picture of width by height pixels can be subsampled and still be at least
# side pixels in both directions.
.method static fitSample(III)I
    .registers 6
    const/4 v0, 0x1
    :loop
    shl-int/lit8 v1, v0, 0x1
    div-int v2, p0, v1
    if-lt v2, p2, :done
    div-int v2, p1, v1
    if-lt v2, p2, :done
    move v0, v1
    goto :loop
    :done
    return v0
.end method

# The power of two by which a picture of width by height pixels must be subsampled to hold at most
# maxPixels pixels.
.method static sampleSize(IIJ)I
    .registers 10
    # v0 sample, v1 int scratch, v2 v3 and v4 v5 long scratch
    const/4 v0, 0x1
    :loop
    div-int v1, p0, v0
    int-to-long v2, v1
    div-int v1, p1, v0
    int-to-long v4, v1
    mul-long/2addr v2, v4
    cmp-long v1, v2, p2
    if-lez v1, :done
    shl-int/lit8 v0, v0, 0x1
    goto :loop
    :done
    return v0
.end method

.method static closeQuietly(Ljava/io/InputStream;)V
    .registers 1
    if-eqz p0, :done
    :try_start
    invoke-virtual {p0}, Ljava/io/InputStream;->close()V
    :try_end
    .catchall {:try_start .. :try_end} :done
    :done
    return-void
.end method
