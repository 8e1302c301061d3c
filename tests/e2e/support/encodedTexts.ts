// Small texts as files in other encodings hold them, for the specs that open such files.

/** "買い物メモ" and a line about milk, eggs and bread, in Shift_JIS with CR LF line ends. */
export const shoppingNoteSjis = Buffer.from(
  "948382a295a8838183820d0a8b8d93fb82c69791814182bb82ea82a982e790488370839382f0948382a482b182c681420d0a",
  "hex",
);

/** The text of `shoppingNoteSjis` as the editor holds it, with LF line breaks. */
export const shoppingNote = "買い物メモ\n牛乳と卵、それから食パンを買うこと。\n";

/** "Prix : 5 € par personne." in ISO-8859-15, whose € byte reads as ¤ in Windows-1252. */
export const priceLatin9 = Buffer.from("Prix : 5 \xa4 par personne.\n", "latin1");
