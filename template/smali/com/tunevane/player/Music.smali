# One entry of musics.xml: the asset names of its sound and icon and its display name, with the icon once
# decoded (kept until the list's icon cache is dropped).
.class final Lcom/tunevane/player/Music;
.super Ljava/lang/Object;

.field final file:Ljava/lang/String;
.field final name:Ljava/lang/String;
.field final icon:Ljava/lang/String;
.field iconLoaded:Z
.field bitmap:Landroid/graphics/Bitmap;

.method constructor <init>(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V
    .registers 4
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lcom/tunevane/player/Music;->file:Ljava/lang/String;
    iput-object p2, p0, Lcom/tunevane/player/Music;->name:Ljava/lang/String;
    iput-object p3, p0, Lcom/tunevane/player/Music;->icon:Ljava/lang/String;
    return-void
.end method
