# Pads the content for the system bars and a cutout whenever the system tells their size (at the start, on
# rotation): the title's scrim reaches under the status bar, the bar's under the navigation bar, and the sides
# keep out of a cutout or a navigation bar on the side. Set from API 21 on (Api21.edgeToEdge).
.class final Lcom/tunevane/player/Api21Insets;
.super Ljava/lang/Object;

.implements Landroid/view/View$OnApplyWindowInsetsListener;

.field private final title:Landroid/view/View;
.field private final bar:Landroid/view/View;
.field private final titleTop:I
.field private final barBottom:I

.method constructor <init>(Landroid/app/Activity;)V
    .locals 1
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    const v0, 0x7f050001    # R.id.title
    invoke-virtual {p1, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/Api21Insets;->title:Landroid/view/View;
    invoke-virtual {v0}, Landroid/view/View;->getPaddingTop()I
    move-result v0
    iput v0, p0, Lcom/tunevane/player/Api21Insets;->titleTop:I
    const v0, 0x7f05000e    # R.id.bar
    invoke-virtual {p1, v0}, Landroid/app/Activity;->findViewById(I)Landroid/view/View;
    move-result-object v0
    iput-object v0, p0, Lcom/tunevane/player/Api21Insets;->bar:Landroid/view/View;
    invoke-virtual {v0}, Landroid/view/View;->getPaddingBottom()I
    move-result v0
    iput v0, p0, Lcom/tunevane/player/Api21Insets;->barBottom:I
    return-void
.end method

.method public onApplyWindowInsets(Landroid/view/View;Landroid/view/WindowInsets;)Landroid/view/WindowInsets;
    .locals 7
    # v0 the insets (left, top, right, bottom), v1 .. v6 scratch
    sget v1, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v2, 0x1e
    if-lt v1, v2, :before_30
    invoke-static {p2}, Lcom/tunevane/player/Api30;->insets(Landroid/view/WindowInsets;)[I
    move-result-object v0
    goto :known
    :before_30
    const/4 v2, 0x4
    new-array v0, v2, [I
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getSystemWindowInsetLeft()I
    move-result v2
    const/4 v3, 0x0
    aput v2, v0, v3
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getSystemWindowInsetTop()I
    move-result v2
    const/4 v3, 0x1
    aput v2, v0, v3
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getSystemWindowInsetRight()I
    move-result v2
    const/4 v3, 0x2
    aput v2, v0, v3
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getSystemWindowInsetBottom()I
    move-result v2
    const/4 v3, 0x3
    aput v2, v0, v3
    const/16 v2, 0x1c
    if-lt v1, v2, :known
    invoke-static {p2, v0}, Lcom/tunevane/player/Api28;->addCutout(Landroid/view/WindowInsets;[I)V
    :known
    # the content: the sides
    const/4 v1, 0x0
    aget v1, v0, v1
    const/4 v2, 0x2
    aget v2, v0, v2
    invoke-virtual {p1}, Landroid/view/View;->getPaddingTop()I
    move-result v3
    invoke-virtual {p1}, Landroid/view/View;->getPaddingBottom()I
    move-result v4
    invoke-virtual {p1, v1, v3, v2, v4}, Landroid/view/View;->setPadding(IIII)V
    # the title: the top
    iget-object v6, p0, Lcom/tunevane/player/Api21Insets;->title:Landroid/view/View;
    invoke-virtual {v6}, Landroid/view/View;->getPaddingLeft()I
    move-result v1
    iget v3, p0, Lcom/tunevane/player/Api21Insets;->titleTop:I
    const/4 v5, 0x1
    aget v5, v0, v5
    add-int/2addr v3, v5
    invoke-virtual {v6}, Landroid/view/View;->getPaddingRight()I
    move-result v2
    invoke-virtual {v6}, Landroid/view/View;->getPaddingBottom()I
    move-result v4
    invoke-virtual {v6, v1, v3, v2, v4}, Landroid/view/View;->setPadding(IIII)V
    # the bar: the bottom
    iget-object v6, p0, Lcom/tunevane/player/Api21Insets;->bar:Landroid/view/View;
    invoke-virtual {v6}, Landroid/view/View;->getPaddingLeft()I
    move-result v1
    invoke-virtual {v6}, Landroid/view/View;->getPaddingTop()I
    move-result v3
    invoke-virtual {v6}, Landroid/view/View;->getPaddingRight()I
    move-result v2
    iget v4, p0, Lcom/tunevane/player/Api21Insets;->barBottom:I
    const/4 v5, 0x3
    aget v5, v0, v5
    add-int/2addr v4, v5
    invoke-virtual {v6, v1, v3, v2, v4}, Landroid/view/View;->setPadding(IIII)V
    return-object p2
.end method
