(* SPDX-License-Identifier: BSL-1.0 *)
(* The numerator's sum in either order (any_order_sum in src/fast.h) as a
   function of its two exact products, in the unbounded format: negating
   both products negates the pair under the opposite rounding, and scaling
   both by a power of two scales it, so that numerator.sh's normalized
   cases (the larger rounded product positive, in [1, 2]) cover every pair
   of products in every mode. *)
From Coq Require Import Reals Lra Lia.
From Flocq Require Import Core.
From Divdc3 Require Import Double Range.
Open Scope R_scope.

Definition numerator rnd P1 P2 :=
  let o := round radix2 fexp_x rnd in
  let p := o P1 in let q := o P2 in
  let ns := o (p + q) in let qp := o (ns - p) in let pp := o (ns - qp) in
  let t := o (o (p - pp) + o (q - qp)) in
  (ns, o (t + o ((P1 - p) + (P2 - q)))).

Lemma opp_minus_opp : forall x y, - x - - y = - (x - y).
Proof. intros. ring. Qed.

Lemma scaled_plus : forall x y z, x * z + y * z = (x + y) * z.
Proof. intros. ring. Qed.

Lemma scaled_minus : forall x y z, x * z - y * z = (x - y) * z.
Proof. intros. ring. Qed.

Theorem numerator_negated : forall rnd { valid_rnd : Valid_rnd rnd } P1 P2,
  numerator rnd (- P1) (- P2) =
  (- fst (numerator (Zrnd_opp rnd) P1 P2), - snd (numerator (Zrnd_opp rnd) P1 P2)).
Proof.
  intros rnd valid P1 P2. unfold numerator. cbv zeta. simpl.
  repeat (rewrite round_opp || rewrite <- Ropp_plus_distr || rewrite opp_minus_opp).
  reflexivity.
Qed.

Theorem numerator_scaled : forall rnd { valid_rnd : Valid_rnd rnd } P1 P2 k,
  numerator rnd (P1 * bpow radix2 k) (P2 * bpow radix2 k) =
  (fst (numerator rnd P1 P2) * bpow radix2 k, snd (numerator rnd P1 P2) * bpow radix2 k).
Proof.
  intros rnd valid P1 P2 k. unfold numerator. cbv zeta. simpl.
  repeat (rewrite scaled || rewrite scaled_plus || rewrite scaled_minus); auto with typeclass_instances.
Qed.

(* Each mode negated is one of the four: up and down change places. *)
Definition mode rnd := rnd = Zfloor \/ rnd = Zceil \/ rnd = Ztrunc \/ rnd = ZnearestE.

Lemma negation_of_mode : forall rnd, mode rnd -> exists rnd', mode rnd' /\
  forall x, round radix2 fexp_x rnd (- x) = - round radix2 fexp_x rnd' x.
Proof.
  intros rnd [E|[E|[E|E]]]; subst rnd.
  - exists Zceil. split; [right; left; reflexivity | apply round_DN_opp].
  - exists Zfloor. split; [left; reflexivity | apply round_UP_opp].
  - exists Ztrunc. split; [right; right; left; reflexivity | apply round_ZR_opp].
  - exists ZnearestE. split; [right; right; right; reflexivity | apply round_NE_opp].
Qed.

Lemma mode_valid : forall rnd, mode rnd -> Valid_rnd rnd.
Proof. intros rnd [E|[E|[E|E]]]; subst rnd; auto with typeclass_instances. Qed.

Theorem numerator_negated_mode : forall rnd rnd',
  (forall x, round radix2 fexp_x rnd (- x) = - round radix2 fexp_x rnd' x) ->
  forall P1 P2, numerator rnd (- P1) (- P2) =
  (- fst (numerator rnd' P1 P2), - snd (numerator rnd' P1 P2)).
Proof.
  intros rnd rnd' H P1 P2. unfold numerator. cbv zeta. simpl.
  repeat (rewrite H || rewrite <- Ropp_plus_distr || rewrite opp_minus_opp).
  reflexivity.
Qed.

(* What numerator.sh proves of each case, |En| <= KE S and |nlo| <= KL S. *)
Definition bounded KE KL rnd P1 P2 :=
  Rabs (fst (numerator rnd P1 P2) + snd (numerator rnd P1 P2) - (P1 + P2)) <= KE * (Rabs P1 + Rabs P2)
  /\ Rabs (snd (numerator rnd P1 P2)) <= KL * (Rabs P1 + Rabs P2).

Lemma bounded_negated : forall KE KL rnd rnd',
  (forall x, round radix2 fexp_x rnd (- x) = - round radix2 fexp_x rnd' x) ->
  forall P1 P2, bounded KE KL rnd' P1 P2 -> bounded KE KL rnd (- P1) (- P2).
Proof.
  intros KE KL rnd rnd' H P1 P2 [B1 B2]. unfold bounded.
  rewrite (numerator_negated_mode rnd rnd' H). cbn [fst snd]. rewrite !Rabs_Ropp.
  replace (- fst (numerator rnd' P1 P2) + - snd (numerator rnd' P1 P2) - (- P1 + - P2))
    with (- (fst (numerator rnd' P1 P2) + snd (numerator rnd' P1 P2) - (P1 + P2))) by ring.
  rewrite Rabs_Ropp. now split.
Qed.

Lemma bounded_scaled : forall KE KL rnd { valid_rnd : Valid_rnd rnd } P1 P2 k,
  bounded KE KL rnd P1 P2 -> bounded KE KL rnd (P1 * bpow radix2 k) (P2 * bpow radix2 k).
Proof.
  intros KE KL rnd valid P1 P2 k [B1 B2]. unfold bounded.
  rewrite numerator_scaled by auto. cbn [fst snd].
  assert (0 < bpow radix2 k) by apply bpow_gt_0.
  replace (fst (numerator rnd P1 P2) * bpow radix2 k + snd (numerator rnd P1 P2) * bpow radix2 k
           - (P1 * bpow radix2 k + P2 * bpow radix2 k))
    with ((fst (numerator rnd P1 P2) + snd (numerator rnd P1 P2) - (P1 + P2)) * bpow radix2 k) by ring.
  rewrite !Rabs_mult, (Rabs_pos_eq (bpow radix2 k)) by lra.
  split; nra.
Qed.

Section Coverage.
Variables KE KL : R.
(* numerator.sh's cases, taken together: in each mode, the larger of the
   two rounded products positive and in [1, 2]. *)
Hypothesis normalized : forall rnd, mode rnd -> forall P1 P2,
  let p := round radix2 fexp_x rnd P1 in let q := round radix2 fexp_x rnd P2 in
  (1 <= p <= 2 /\ Rabs q <= p) \/ (1 <= q <= 2 /\ Rabs p <= q) ->
  bounded KE KL rnd P1 P2.

(* Every pair whose larger rounded product is positive, at any scale. *)
Lemma positive_any_scale : forall rnd, mode rnd -> forall P1 P2,
  let p := round radix2 fexp_x rnd P1 in let q := round radix2 fexp_x rnd P2 in
  (0 < p /\ Rabs q <= p) \/ (0 < q /\ Rabs p <= q) ->
  bounded KE KL rnd P1 P2.
Proof.
  intros rnd M P1 P2 p q H.
  assert (V := mode_valid rnd M).
  set (big := if Rle_dec (Rabs q) p then p else q).
  pose proof (Rle_abs p) as Ap. pose proof (Rle_abs q) as Aq.
  assert (B : 0 < big) by (unfold big; destruct Rle_dec; destruct H; lra).
  destruct (mag radix2 big) as [e He].
  specialize (He (Rgt_not_eq _ _ B)). rewrite Rabs_pos_eq in He by lra.
  set (k := (1 - e)%Z).
  assert (K : 1 <= big * bpow radix2 k < 2).
  { unfold k. replace (1 - e)%Z with (1 + - e)%Z by lia.
    rewrite bpow_plus, bpow_opp. change (bpow radix2 1) with 2.
    destruct He as [He1 He2]. replace (e - 1)%Z with (e + -1)%Z in He1 by lia.
    rewrite bpow_plus in He1. change (bpow radix2 (-1)) with (/ 2) in He1.
    set (E := bpow radix2 e) in *.
    assert (0 < E) by apply bpow_gt_0.
    assert (X : big * (2 * / E) = 2 * big / E) by (field; lra).
    rewrite X. split.
    - apply Rmult_le_reg_r with E; [lra|]. unfold Rdiv. rewrite Rmult_assoc, Rinv_l; lra.
    - apply Rmult_lt_reg_r with E; [lra|]. unfold Rdiv. rewrite Rmult_assoc, Rinv_l; lra. }
  replace P1 with ((P1 * bpow radix2 k) * bpow radix2 (- k))
    by (rewrite Rmult_assoc, <- bpow_plus, Z.add_opp_diag_r; simpl; ring).
  replace P2 with ((P2 * bpow radix2 k) * bpow radix2 (- k))
    by (rewrite Rmult_assoc, <- bpow_plus, Z.add_opp_diag_r; simpl; ring).
  apply bounded_scaled; [exact V|].
  apply normalized; [exact M|]. rewrite !(scaled rnd). fold p q.
  assert (0 < bpow radix2 k) by apply bpow_gt_0.
  unfold big in K. destruct Rle_dec as [L|L].
  - left. split; [lra|]. rewrite Rabs_mult, (Rabs_pos_eq (bpow radix2 k)) by lra. nra.
  - right. destruct H as [[H1 H2]|[H1 H2]]; [lra|]. split; [lra|].
    rewrite Rabs_mult, (Rabs_pos_eq (bpow radix2 k)) by lra. nra.
Qed.

(* Every pair with a nonzero rounded product, in every mode. *)
Theorem numerator_bounded : forall rnd, mode rnd -> forall P1 P2,
  round radix2 fexp_x rnd P1 <> 0 \/ round radix2 fexp_x rnd P2 <> 0 ->
  bounded KE KL rnd P1 P2.
Proof.
  intros rnd M P1 P2 NZ.
  set (p := round radix2 fexp_x rnd P1). set (q := round radix2 fexp_x rnd P2). fold p q in NZ.
  destruct (Rle_dec (Rabs q) (Rabs p)) as [L|L];
    [destruct (Rlt_dec 0 p) as [S|S] | destruct (Rlt_dec 0 q) as [S|S]].
  - apply positive_any_scale; [exact M|]. cbv zeta. fold p q. left. split; [exact S|].
    rewrite (Rabs_pos_eq p) in L; lra.
  - destruct (negation_of_mode rnd M) as (rnd' & M' & N).
    replace P1 with (- - P1) by ring. replace P2 with (- - P2) by ring.
    apply (bounded_negated KE KL rnd rnd' N).
    apply positive_any_scale; [exact M'|]. cbv zeta. left.
    rewrite <- (Ropp_involutive (round radix2 fexp_x rnd' (- P1))), <- N, Ropp_involutive.
    rewrite <- (Ropp_involutive (round radix2 fexp_x rnd' (- P2))), <- N, Ropp_involutive.
    fold p q. rewrite Rabs_Ropp.
    assert (p <> 0).
    { intro Z. rewrite Z, Rabs_R0 in L. pose proof (Rle_abs q). pose proof (Rle_abs (- q)).
      rewrite Rabs_Ropp in *. destruct NZ; [contradiction | lra]. }
    rewrite (Rabs_left1 p) in L by lra. split; lra.
  - apply positive_any_scale; [exact M|]. cbv zeta. fold p q. right. split; [exact S|].
    rewrite (Rabs_pos_eq q) in L; lra.
  - destruct (negation_of_mode rnd M) as (rnd' & M' & N).
    replace P1 with (- - P1) by ring. replace P2 with (- - P2) by ring.
    apply (bounded_negated KE KL rnd rnd' N).
    apply positive_any_scale; [exact M'|]. cbv zeta. right.
    rewrite <- (Ropp_involutive (round radix2 fexp_x rnd' (- P1))), <- N, Ropp_involutive.
    rewrite <- (Ropp_involutive (round radix2 fexp_x rnd' (- P2))), <- N, Ropp_involutive.
    fold p q. rewrite Rabs_Ropp.
    assert (q <> 0) by (intro Z; rewrite Z, Rabs_R0 in L; apply L, Rabs_pos).
    apply Rnot_le_lt in L. rewrite (Rabs_left1 q) in L by lra. split; lra.
Qed.
End Coverage.
